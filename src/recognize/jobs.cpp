#include "src/recognize/jobs.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/addons/install.h"
#include "core/addons/marker.h"
#include "core/client_folder.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Hashing the folders' files and flushing each marker to disk both wait on
// the disk, so a few folders are done at once.
constexpr unsigned MAX_WORKERS = 4;

struct Work {
  std::size_t proposal = 0;
  fs::path folder;
  bool written = false;
};

// Marks the folder unless it is gone, not a folder, or already marked.
core::Result<bool> mark_folder(const fs::path& folder, const core::Marker& marker) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec) || ec) return false;
  // Someone may have installed it from the catalog since the scan.
  if (core::read_addon_marker(folder)) return false;
  if (auto written = core::write_addon_marker(folder, marker); !written) return std::unexpected(std::move(written.error()));
  return true;
}

}  // namespace

core::Result<std::vector<RecognizedAddon>> write_recognized_markers(const core::ClientIdentity& client,
                                                                    const std::vector<RecognizedAddon>& proposals) {
  const fs::path addons = core::join_ignoring_case(core::join_ignoring_case(client.folder, "Interface"), "AddOns");
  // The folders in order, up to the first name that isn't a plain folder name.
  std::vector<Work> work;
  std::optional<core::Error> refused;
  for (std::size_t p = 0; p < proposals.size() && !refused; ++p) {
    for (const auto& name : proposals[p].folders) {
      if (auto checked = core::check_folder_name(name); !checked) {
        refused = std::move(checked.error());
        break;
      }
      work.push_back(Work{p, addons / name});
    }
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_mutex;
  std::optional<core::Error> failure;
  const auto worker = [&] {
    while (!stop.load()) {
      const std::size_t i = next.fetch_add(1);
      if (i >= work.size()) return;
      auto marked = mark_folder(work[i].folder, proposals[work[i].proposal].marker);
      if (!marked) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::move(marked.error());
        stop = true;
        return;
      }
      work[i].written = *marked;
    }
  };
  const unsigned count = std::clamp<std::size_t>(work.size(), 1, MAX_WORKERS);
  {
    std::vector<std::jthread> workers;
    for (unsigned w = 1; w < count; ++w) workers.emplace_back(worker);
    worker();
  }
  if (failure) return std::unexpected(std::move(*failure));
  if (refused) return std::unexpected(std::move(*refused));

  std::vector<bool> marked(proposals.size(), false);
  for (const auto& w : work) marked[w.proposal] = marked[w.proposal] || w.written;
  std::vector<RecognizedAddon> recognized;
  for (std::size_t p = 0; p < proposals.size(); ++p) {
    if (marked[p]) recognized.push_back(proposals[p]);
  }
  return recognized;
}

}  // namespace tarnwick
