/*
 * Sizes and runs the mods step of a client check: run_mods_check first stores in the shared total
 * the bytes that the installed mods' current releases place in the client, then runs
 * check_client_mods with the shared done counter.
 */
#include "src/download/mods_check.h"

#include <algorithm>
#include <system_error>

#include "core/clients/marker.h"
#include "core/error.h"
#include "core/mods/client_path.h"
#include "core/mods/locales.h"
#include "platform/log.h"
#include "src/errors.h"
#include "src/mods/client_check.h"

namespace tarnwick {

namespace fs = std::filesystem;

std::vector<core::mods::Mod> listed_mods(const Mods& mods) { return mods.mods; }

std::uint64_t measure_mod_files(const fs::path& client, const std::vector<core::mods::Mod>& mods) {
  std::uint64_t total = 0;
  for (const auto& listed : mods) {
    const auto mod = core::mods::list_mod_files(listed, client);
    if (!mod) continue;
    const auto marker = core::read_mod_marker(client, listed.id);
    if (!marker) continue;
    // The current release is the one whose version equals the client's marker; a mod without a
    // readable file list or marker, or whose marker matches no release, adds nothing.
    const auto release = std::find_if(mod->releases.begin(), mod->releases.end(),
                                      [&](const auto& r) { return r.version == marker->version; });
    if (release == mod->releases.end()) continue;
    for (const auto& file : release->files) {
      if (std::find(mod->settings.begin(), mod->settings.end(), file.path) != mod->settings.end()) continue;
      const auto path = core::mods::resolve_client_path(client, file.path);
      if (!path) continue;
      std::error_code ec;
      // symlink_status does not follow links, so links and folders are skipped, and any status or
      // size error skips just that file.
      const auto status = fs::symlink_status(*path, ec);
      if (ec || !fs::is_regular_file(status)) continue;
      const auto size = fs::file_size(*path, ec);
      if (!ec) total += size;
    }
  }
  return total;
}

core::Result<ClientMods> run_mods_check(const fs::path& client, const std::vector<core::mods::Mod>& mods,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& done,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& total) {
  total->store(measure_mod_files(client, mods));
  return check_client_mods(client, Mods{core::mods::MODS_FORMAT, mods}, done);
}

}  // namespace tarnwick
