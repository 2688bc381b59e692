#include "src/download/mods_check.h"

#include <algorithm>
#include <system_error>

#include "core/clients/marker.h"
#include "core/error.h"
#include "core/mods/client_path.h"
#include "core/mods/locales.h"
#include "platform/log.h"
#include "src/errors.h"

namespace tarnwick {

namespace fs = std::filesystem;

std::vector<core::mods::Mod> listed_mods(const Mods&) { return {}; }

std::uint64_t measure_mod_files(const fs::path& client, const std::vector<core::mods::Mod>& mods) {
  std::uint64_t total = 0;
  for (const auto& listed : mods) {
    const auto mod = core::mods::list_mod_files(listed, client);
    if (!mod) continue;
    const auto marker = core::read_mod_marker(client, listed.id);
    if (!marker) continue;
    const auto release = std::find_if(mod->releases.begin(), mod->releases.end(),
                                      [&](const auto& r) { return r.version == marker->version; });
    if (release == mod->releases.end()) continue;
    for (const auto& file : release->files) {
      if (std::find(mod->settings.begin(), mod->settings.end(), file.path) != mod->settings.end()) continue;
      const auto path = core::mods::resolve_client_path(client, file.path);
      if (!path) continue;
      std::error_code ec;
      const auto status = fs::symlink_status(*path, ec);
      if (ec || !fs::is_regular_file(status)) continue;
      const auto size = fs::file_size(*path, ec);
      if (!ec) total += size;
    }
  }
  return total;
}

core::Result<ModStatuses> check_installed_mods(const fs::path& client, const std::vector<core::mods::Mod>& mods,
                                               const std::shared_ptr<std::atomic<std::uint64_t>>& done) {
  ModStatuses statuses;
  for (const auto& mod : mods) {
    std::vector<const core::mods::Mod*> alternatives;
    for (const auto& other : mods) {
      if (std::find(mod.alternatives.begin(), mod.alternatives.end(), other.id) != mod.alternatives.end()) {
        alternatives.push_back(&other);
      }
    }
    core::mods::CheckOptions options;
    options.progress = [done](std::uint64_t bytes) {
      if (done) done->fetch_add(bytes);
    };
    auto status = core::mods::check_mod(client, mod, alternatives, options);
    if (!status) {
      TLOG_WARN("tarnwick::clients::mods", "Could not check {} in {}: {}", mod.name, core::path_text(client),
                error_chain_text(status.error()));
      continue;
    }
    if (*status) statuses.emplace(mod.id, std::move(**status));
  }
  return statuses;
}

core::Result<ModStatuses> run_mods_check(const fs::path& client, const std::vector<core::mods::Mod>& mods,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& done,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& total) {
  total->store(measure_mod_files(client, mods));
  return check_installed_mods(client, mods, done);
}

}  // namespace tarnwick
