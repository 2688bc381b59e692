#include "src/recognize/jobs.h"

#include <system_error>

#include "core/addons/install.h"
#include "core/addons/marker.h"
#include "core/client_folder.h"

namespace tarnwick {

namespace fs = std::filesystem;

core::Result<std::vector<RecognizedAddon>> write_recognized_markers(const core::ClientIdentity& client,
                                                                    const std::vector<RecognizedAddon>& proposals) {
  const fs::path addons = core::join_ignoring_case(core::join_ignoring_case(client.folder, "Interface"), "AddOns");
  std::vector<RecognizedAddon> recognized;
  for (const auto& proposal : proposals) {
    bool marked = false;
    for (const auto& name : proposal.folders) {
      if (auto checked = core::check_folder_name(name); !checked) return std::unexpected(std::move(checked.error()));
      const fs::path folder = addons / name;
      std::error_code ec;
      if (!fs::is_directory(folder, ec) || ec) continue;
      // Someone may have installed it from the catalog since the scan.
      if (core::read_addon_marker(folder)) continue;
      if (auto written = core::write_addon_marker(folder, proposal.marker); !written) {
        return std::unexpected(std::move(written.error()));
      }
      marked = true;
    }
    if (marked) recognized.push_back(proposal);
  }
  return recognized;
}

}  // namespace tarnwick
