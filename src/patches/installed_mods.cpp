/*
 * Builds, for each listed mod whose current release brings archives, a report of how it stands
 * against the client's patches. check_installed_mods_against_patches gathers the mod owners once,
 * then for each mod decides from its status whether to run release_check (what installing the
 * current release would do) and installed_check (which other archives win over the files its
 * installed archives bring). Both take facts only from the patch-facts cache, keyed by an
 * archive's sha256, and from the given load order.
 */
#include "src/patches/installed_mods.h"

#include <array>
#include <set>

#include "core/clients/marker.h"
#include "core/mods/client_path.h"
#include "core/mods/files.h"
#include "core/mods/locales.h"
#include "core/mods/plan.h"
#include "core/mods/release_facts.h"
#include "core/mpq/findings.h"
#include "core/mpq/hash.h"
#include "core/patches/cache.h"
#include "core/text.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;
namespace mpq = core::mpq;
namespace mods = core::mods;

namespace {

std::optional<ReleaseConflicts> release_check(const fs::path& client, const std::vector<mods::Mod>& all,
                                              const mods::Mod& mod, const mods::Release& release,
                                              const mpq::LoadOrder& order, const ModOwners& owners,
                                              const std::map<std::string, core::Locale>& instead_choices,
                                              const fs::path& cache_root) {
  std::optional<core::Locale> instead;
  // Without an entry for this mod, `instead` stays empty and the planner gets no alternative
  // locale.
  if (auto it = instead_choices.find(mod.id); it != instead_choices.end()) instead = it->second;
  const auto plan = mods::plan_release_install(client, mod, release, mods::find_alternative_mods(all, mod), instead);
  mods::ReleaseFacts facts;
  for (const auto& file : plan.placed) {
    if (!mods::is_archive_path(file.path)) continue;
    auto cached = core::patches::read_cached_release(cache_root, file.sha256);
    // One placed archive without cached facts ends the check with no conflicts at all rather than
    // a partial result.
    if (!cached) return std::nullopt;
    facts.emplace(file.sha256, std::move(*cached));
  }
  return check_release_against_patches(owners, mod, plan, order, facts);
}

std::vector<std::string> installed_check(const fs::path& client, const mods::Mod& mod, const mpq::LoadOrder& order,
                                         const ModOwners& owners, core::Locale locale, const fs::path& cache_root) {
  // Only a mod with a marker in the client counts here; the marker's version picks the release
  // whose files are walked.
  const auto marker = core::read_mod_marker(client, mod.id);
  if (!marker) return {};
  const auto resolved = mods::list_mod_files(mod, client);
  if (!resolved) return {};
  const mods::Release* installed = nullptr;
  for (const auto& r : resolved->releases) {
    if (r.version == marker->version) {
      installed = &r;
      break;
    }
  }
  if (!installed) return {};
  std::vector<mods::FilePair> own;
  mods::ModArchiveWalk walk(client, installed->files);
  while (auto next = mods::next_mod_archive(walk)) own.push_back(std::move(*next));
  if (own.empty()) return {};
  std::set<std::string> own_names;
  // Lower-cased so that an archive of this mod, listed in the load order under other letter case,
  // is not reported as overriding itself.
  for (const auto& a : own) own_names.insert(core::lower_ascii(a.path));

  std::set<std::pair<std::string, mpq::Print>> seen;
  std::map<std::string, ArchiveSummary> summaries;
  for (const auto& archive : own) {
    const auto facts = core::patches::read_cached_release(cache_root, archive.sha256);
    if (!facts) continue;
    for (const auto& [print, file] : facts->files) {
      if (file.deleted || is_internal_file(print)) continue;
      const auto found = order.index.find(print);
      // Skips prints the load order does not know, marks deleted, or places past the end of its
      // archive list.
      if (found == order.index.end() || found->second.deleted || found->second.place >= order.archives.size()) {
        continue;
      }
      // The provider is the archive that wins this file in the load order; the checks below report
      // it only when it is another mod's or a custom archive, never this mod's own or a stock one.
      const std::string& provider = order.archives[found->second.place].path;
      if (own_names.contains(core::lower_ascii(provider))) continue;
      if (auto id = owner_mod_id(owners.files, provider); id && *id == mod.id) continue;
      if (mpq::is_stock_archive(provider, locale)) continue;
      // Keyed by provider and print, so a file carried by two of this mod's archives is tallied
      // once per provider.
      if (!seen.emplace(provider, print).second) continue;
      std::optional<std::string> name;
      // The name comes from this archive's own facts first, then from the load order's archives;
      // with none, tally_overridden_file counts the file by kind.
      if (auto n = facts->names.find(print); n != facts->names.end()) {
        name = n->second;
      } else {
        name = mpq::name_in_archives(order.archives, print);
      }
      tally_overridden_file(summaries[provider], name, file.kind);
    }
  }
  return summary_texts(summaries, owners, "patches-overrides-tables", "patches-overrides-others", mod.name);
}

}  // namespace

ModOwners build_mod_owners(const std::vector<mods::Mod>& all, const fs::path& client) {
  ModOwners owners;
  owners.files = mods::collect_mod_files(all, client);
  for (const auto& mod : all) owners.names[mod.id] = mod.name;
  return owners;
}

std::map<std::string, ModPatchReport> check_installed_mods_against_patches(
    const fs::path& client, const std::vector<mods::Mod>& all, const std::map<std::string, mods::Status>& statuses,
    const mpq::LoadOrder& order, core::Locale locale, const std::map<std::string, core::Locale>& instead,
    const fs::path& cache_root) {
  const ModOwners owners = build_mod_owners(all, client);
  std::map<std::string, ModPatchReport> out;
  for (const auto& mod : all) {
    // Only the front release, taken as the current one, is checked; a mod with no release or with
    // no archive in it gets no entry.
    if (mod.releases.empty() || !mods::release_has_archives(mod.releases.front())) continue;
    const mods::Release& current = mod.releases.front();
    bool release = true;
    bool installed = true;
    // Example: no status, only release_check; status at release "1.2" with current "1.2" and no
    // Unknown problem, only installed_check; at "1.1", or with an Unknown problem, both.
    if (auto it = statuses.find(mod.id); it == statuses.end()) {
      installed = false;
    } else {
      const mods::Status& status = it->second;
      const bool by_hand = std::any_of(status.problems.begin(), status.problems.end(), [](const mods::ModProblem& p) {
        return std::holds_alternative<mods::problem::Unknown>(p);
      });
      if (status.release && *status.release == current.version && !by_hand) release = false;
    }
    ModPatchReport report;
    if (release) report.conflicts = release_check(client, all, mod, current, order, owners, instead, cache_root);
    if (installed) report.overrides = installed_check(client, mod, order, owners, locale, cache_root);
    // A mod gets an entry only when it has override texts or conflicts.
    if (report.overrides.empty() && !report.conflicts) continue;
    out.insert_or_assign(mod.id, std::move(report));
  }
  return out;
}

}  // namespace tarnwick
