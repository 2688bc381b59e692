/*
 * Stores and reads each client's mods findings in the Mods page. build_mod_states replaces a
 * client's five parts with those from a finished check. The look_up functions search two levels,
 * client then mod id, and give null, empty or none when either level is missing.
 * find_unrecognised_archives combines the client's inspection, its statuses and the mods list.
 * start_mods_check uses page.checks so that only one check per client runs at a time, and
 * is_client_busy reads the job and the statuses.
 */
#include "src/mods/state.h"

#include <algorithm>

#include <fmt/ranges.h>

#include "core/error.h"
#include "core/mods/files.h"
#include "core/mods/plan.h"
#include "core/mpq/load_order.h"
#include "core/patches/scan.h"
#include "core/text.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/mods/client_check.h"
#include "src/mods/texts.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

template <class V>
void replace_part(ByClient<V>& map, const fs::path& client, V part) {
  // insert_or_assign replaces the client's old part as a whole, so a mod that is missing from the
  // new check also disappears from the page.
  map.insert_or_assign(client, std::move(part));
}

bool same_folder(const fs::path& a, const fs::path& b) { return compare_folders(a, b) == 0; }

}  // namespace

// The logging reads the statuses and overridden maps, so it has to run before they are moved into
// the page.
void build_mod_states(ModsState& page, const fs::path& client, ClientMods mods) {
  const std::string folder = core::path_text(client);
  for (const auto& [id, status] : mods.statuses) {
    TLOG_INFO(LOG, "{} in {}: {}", id, folder, core::mods::debug_text(status));
  }
  for (const auto& [id, paths] : mods.overridden) {
    TLOG_INFO(LOG, "{} in {}: {} belong to something else", id, folder, fmt::join(paths, ", "));
  }
  replace_part(page.statuses, client, std::move(mods.statuses));
  replace_part(page.overridden, client, std::move(mods.overridden));
  replace_part(page.unavailable, client, std::move(mods.unavailable));
  replace_part(page.foreign, client, std::move(mods.foreign));
  replace_part(page.missing_languages, client, std::move(mods.missing_languages));
}

const core::mods::Status* look_up_status(const ByClient<std::map<std::string, core::mods::Status>>& statuses,
                                         const fs::path& client, const std::string& mod_id) {
  auto it = statuses.find(client);
  if (it == statuses.end()) return nullptr;
  auto found = it->second.find(mod_id);
  return found == it->second.end() ? nullptr : &found->second;
}

const std::vector<std::string>& look_up_mod_paths(const ByClient<std::map<std::string, std::vector<std::string>>>& paths,
                                                  const fs::path& client, const std::string& mod_id) {
  // A function-local static, so a missing entry still yields a reference that stays valid for the
  // caller.
  static const std::vector<std::string> none;
  auto it = paths.find(client);
  if (it == paths.end()) return none;
  auto found = it->second.find(mod_id);
  return found == it->second.end() ? none : found->second;
}

const ReleaseReport* look_up_release_report(const ByClient<std::map<std::string, ConflictReport>>& reports,
                                            const fs::path& client, const std::string& mod_id) {
  auto it = reports.find(client);
  if (it == reports.end()) return nullptr;
  auto found = it->second.find(mod_id);
  // A report that exists but has no release part also gives null.
  if (found == it->second.end() || !found->second.release) return nullptr;
  return &*found->second.release;
}

// Returns none unless the client lacks a language for this mod. The user's pick on the card wins;
// otherwise enUS when the releases offer it, else the first offered locale. Example: with offered
// [deDE, frFR] and no pick, the result is deDE.
std::optional<core::Locale> look_up_instead_locale(const ModsState& page, const fs::path& client,
                                                   const core::mods::Mod& mod) {
  auto missing = page.missing_languages.find(client);
  if (missing == page.missing_languages.end()) return std::nullopt;
  auto list = missing->second.find(mod.id);
  if (list == missing->second.end() || list->second.empty()) return std::nullopt;
  if (auto chosen = page.instead_choices.find(client); chosen != page.instead_choices.end()) {
    if (auto locale = chosen->second.find(mod.id); locale != chosen->second.end()) return locale->second;
  }
  const auto offered = core::mods::list_release_locales(mod.releases);
  if (std::ranges::find(offered, core::Locale::enUS) != offered.end()) return core::Locale::enUS;
  if (!offered.empty()) return offered.front();
  return std::nullopt;
}

std::optional<std::vector<std::vector<std::string>>> find_unrecognised_archives(const ModsState& page,
                                                                                 const fs::path& client) {
  auto inspected = page.inspections.find(client);
  if (inspected == page.inspections.end() || !inspected->second.inspection) return std::nullopt;
  // While a patch look of the client is running, the result is none.
  if (page.patch_looks.contains(client)) return std::nullopt;
  auto statuses = page.statuses.find(client);
  if (statuses == page.statuses.end()) return std::nullopt;
  const core::Locale locale = inspected->second.locale;

  // Collects the paths of every listed mod that has a status in the client, in the inspected
  // locale. They are sorted and deduplicated so binary_search can be used below.
  std::vector<std::string> known;
  for (const auto& mod : page.list.mods) {
    if (!statuses->second.contains(mod.id)) continue;
    core::mods::ModPathWalk walk(mod, mod.releases, locale);
    while (auto path = core::mods::next_mod_path(walk)) known.push_back(std::move(*path));
  }
  std::ranges::sort(known);
  known.erase(std::unique(known.begin(), known.end()), known.end());

  std::vector<std::vector<std::string>> kept;
  for (const auto& group : inspected->second.inspection->groups) {
    // A group counts as accounted for when any one of its names is a stock archive for the locale,
    // or matches a known path after lowercasing.
    const bool accounted = std::ranges::any_of(group.names, [&](const std::string& name) {
      return core::mpq::is_stock_archive(name, locale) ||
             std::ranges::binary_search(known, core::lower_ascii(name));
    });
    if (!accounted) kept.push_back(group.names);
  }
  // Sorted, so the result does not depend on the order of the inspection's groups.
  std::ranges::sort(kept);
  return kept;
}

toolkit::Task<ModsMessage> start_mods_check(ModsState& page, const fs::path& client) {
  // A running mod job on this client blocks the check; the result is an empty task.
  if (page.job && same_folder(page.job->client, client)) return {};
  if (auto running = page.checks.find(client); running != page.checks.end()) {
    // A check already running gets its flag set, recording the request instead of starting a
    // second check.
    running->second = true;
    return {};
  }
  // The false entry marks a check as running with no repeat asked for yet.
  page.checks.emplace(client, false);
  return run_blocking<ModsMessage>(
      [client, mods = page.list]() -> std::expected<ClientMods, std::string> { return check_client_mods(client, mods); },
      [client](toolkit::Outcome<ClientMods> checked) -> ModsMessage {
        return mods_msg::Checked{std::move(checked), client};
      });
}

void mark_language_came(ModsState& page, const fs::path& client) {
  // An empty set: no mod has been repaired yet for the new language.
  page.language_came.insert_or_assign(client, std::set<std::string>{});
}

bool is_client_busy(const ModsState& page, const fs::path& client) {
  if (page.job && same_folder(page.job->client, client)) return true;
  auto it = page.statuses.find(client);
  if (it == page.statuses.end()) return false;
  for (const auto& [id, status] : it->second) {
    // One status with any problem that needs_repair accepts is enough to make the client busy.
    if (std::ranges::any_of(status.problems, needs_repair)) return true;
  }
  return false;
}

}  // namespace tarnwick
