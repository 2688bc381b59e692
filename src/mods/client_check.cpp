/*
 * Checks every listed mod against one client folder and collects the results into ClientMods,
 * keyed by mod id. For each mod it finds the status, the overridden files, whether the mod is
 * available, the foreign files and the missing languages. The client's locales are read once for
 * the whole folder. The mod's alternatives are found once per mod and shared by the steps that
 * need them. When a status check fails it is logged and run again without progress or file notes,
 * so one unreadable mod does not stop the others.
 */
#include "src/mods/client_check.h"

#include <algorithm>
#include <system_error>

#include "core/client_folder.h"
#include "core/clients/config_wtf.h"
#include "core/clients/marker.h"
#include "core/error.h"
#include "core/mods/check.h"
#include "core/mods/client_path.h"
#include "core/mods/files.h"
#include "core/mods/foreign.h"
#include "core/mods/locales.h"
#include "core/mods/plan.h"
#include "platform/log.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

std::optional<core::mods::Status> check_status(const fs::path& client, const core::mods::Mod& mod,
                                               const std::vector<const core::mods::Mod*>& alternatives,
                                               const std::shared_ptr<std::atomic<std::uint64_t>>& counter) {
  core::mods::CheckOptions options;
  // The lambda holds its own copy of the shared_ptr, so the counter outlives the options. Each
  // progress call adds its byte count to the shared tally.
  if (counter) {
    options.progress = [counter](std::uint64_t bytes) { counter->fetch_add(bytes, std::memory_order_relaxed); };
  }
  // hashing every file is tied to having a counter, so the plain page check stays lighter than the
  // read before a torrent check.
  options.hash_all = counter != nullptr;
  options.note_files = true;
  auto status = core::mods::check_mod(client, mod, alternatives, options);
  if (status) return std::move(*status);
  // The fallback lists the mod's files and localizes the alternatives itself, then checks with
  // default options. It gives none only when the files can't be listed.
  TLOG_WARN(LOG, "Could not check {} in {}: {}", mod.name, core::path_text(client), core::core_error_display(status.error()));
  // Read again without recording anything.
  const auto resolved = core::mods::list_mod_files(mod, client);
  if (!resolved) return std::nullopt;
  const auto others = core::mods::localize_mods(alternatives, client);
  core::mods::CheckOptions plain;
  return core::mods::check_mod_files(client, *resolved, others, plain);
}

std::vector<std::string> find_overridden(const fs::path& client, const core::mods::Mod& mod,
                                         const std::vector<const core::mods::Mod*>& alternatives,
                                         const core::mods::ClientLocales& locales) {
  // The locale used instead comes from the mod's marker when it records one. Otherwise it is enUS
  // when any release offers it, then the first offered locale, then none. Example: no marker and
  // offered {deDE, frFR} gives deDE.
  std::optional<core::Locale> instead;
  if (auto marker = core::read_mod_marker(client, mod.id); marker && marker->instead) {
    instead = marker->instead;
  } else {
    const auto offered = core::mods::list_release_locales(mod.releases);
    if (std::ranges::find(offered, core::Locale::enUS) != offered.end()) {
      instead = core::Locale::enUS;
    } else if (!offered.empty()) {
      instead = offered.front();
    }
  }
  const auto resolved = core::mods::localize_mod(mod, locales.played, locales.locales, instead);
  if (!resolved) return {};
  // front() needs at least one release; the caller only calls this for mods with releases. If
  // either localization fails, the result is an empty list, which reads as nothing overridden.
  const auto release = core::mods::localize_release(mod.releases.front(), locales.played, locales.locales, instead);
  if (!release) return {};
  const auto others = core::mods::localize_mods(alternatives, client);
  return core::mods::find_overridden_files(client, *resolved, release->files, others);
}

bool is_plain_file(const fs::path& client, const std::string& path) {
  const auto resolved = core::mods::resolve_client_path(client, path);
  if (!resolved) return false;
  std::error_code ec;
  // symlink_status does not follow links, so a symlink is never taken as a plain file. A directory
  // or an error also gives false.
  const auto status = fs::symlink_status(*resolved, ec);
  return !ec && fs::exists(status) && !fs::is_directory(status) && !fs::is_symlink(status);
}

bool exists(const fs::path& client, const std::string& path) {
  const auto resolved = core::mods::resolve_client_path(client, path);
  if (!resolved) return false;
  std::error_code ec;
  // A dangling symlink still counts as existing here, because the link itself is looked at. A
  // resolve failure or a status error gives false.
  return fs::exists(fs::symlink_status(*resolved, ec)) && !ec;
}

// A mod is unavailable when its files can't be listed, when any required path is not a plain file,
// or when every excluded path exists. Example: with excludes {a, b} and only a present, the mod
// stays available. With no excludes, exclusion never applies.
bool is_unavailable(const fs::path& client, const core::mods::Mod& mod) {
  const auto resolved = core::mods::list_mod_files(mod, client);
  if (!resolved) return true;
  for (const auto& path : resolved->requires_) {
    if (!is_plain_file(client, path)) return true;
  }
  if (resolved->excludes.empty()) return false;
  return std::ranges::all_of(resolved->excludes, [&](const std::string& path) { return exists(client, path); });
}

}  // namespace

ClientMods check_client_mods(const fs::path& client, const Mods& mods,
                             const std::shared_ptr<std::atomic<std::uint64_t>>& counter) {
  ClientMods out;
  const auto locales = core::mods::read_client_locales(client);
  for (const auto& mod : mods.mods) {
    const auto alternatives = core::mods::find_alternative_mods(mods.mods, mod);
    // A status is stored only when one could be made, so a mod missing from statuses reads as not
    // checked.
    if (auto status = check_status(client, mod, alternatives, counter)) out.statuses.emplace(mod.id, std::move(*status));
    if (!mod.releases.empty()) {
      if (auto files = find_overridden(client, mod, alternatives, locales); !files.empty()) {
        out.overridden.emplace(mod.id, std::move(files));
      }
    }
    if (is_unavailable(client, mod)) out.unavailable.insert(mod.id);
    if (auto files = core::mods::find_foreign_files(client, mod, alternatives); !files.empty()) {
      out.foreign.emplace(mod.id, std::move(files));
    }
    if (auto missing = core::mods::list_missing_languages(locales, mod.releases); !missing.empty()) {
      out.missing_languages.emplace(mod.id, std::move(missing));
    }
  }
  return out;
}

}  // namespace tarnwick
