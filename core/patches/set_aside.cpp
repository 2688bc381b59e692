/*
 * Gathers what a client's set-aside archives hold and which needs of the load order only they
 * would meet. classify_set_aside sorts a name by what follows ".mpq.", and is_custom_set_aside
 * picks the archives worth opening. examine_set_aside gets each one's facts from the cache or,
 * through archive_facts, by opening and inspecting it. make_unmet_needs pairs each unmet need with
 * its first set-aside holder and that holder's state. Whether an archive has a live listfile
 * decides which pool text its cache record goes under.
 */
#include "core/patches/set_aside.h"

#include "core/mpq/archive.h"
#include "core/mpq/data_folder.h"
#include "core/mpq/findings.h"
#include "core/mpq/inspect.h"
#include "core/patches/cache.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core::patches {

namespace fs = std::filesystem;

// A "(listfile)" entry flagged as a delete marker counts as absent, so this is true only when the
// entry exists and lacks that flag.
bool has_live_listfile(const mpq::MpqArchive& archive) {
  auto entry = mpq::find_mpq_entry(archive, "(listfile)");
  return entry && (entry->flags & mpq::FILE_DELETE_MARKER) == 0;
}

std::pair<mpq::Facts, FactsSource> archive_facts(const mpq::ArchiveAccess& access, const fs::path& client,
                                                 const fs::path& cache_root, std::string_view name,
                                                 std::string_view pool, const KnownNames* extra, Locale locale) {
  // Without a stamp the cache is neither read nor written, so such an archive is inspected on
  // every call.
  const auto stamp = mpq::archive_modified(client / name);
  if (stamp) {
    if (auto cached = read_cached_archive(cache_root, client, name, pool)) {
      return {std::move(*cached), FactsSource::FromCache};
    }
  }
  std::span<const std::string> names;
  // The span stays empty unless `extra` is given, so the known-names function runs only when
  // candidates are wanted.
  if (extra) names = (*extra)();
  mpq::Facts facts = mpq::slim_stock_facts(name, mpq::inspect_archive(access, names), locale);
  if (stamp) {
    Archive record{1, std::string(name), stamp->size, stamp->modified, std::string(pool), facts};
    write_cache_file(archive_cache_path(cache_root, client, name), record);
  }
  return {std::move(facts), FactsSource::Read};
}

std::optional<SetAside> classify_set_aside(std::string_view name) {
  const auto slash = name.rfind('/');
  // Only the part after the last '/' is classified, in lower case: "Data/enUS/Patch-X.MPQ.Backup"
  // becomes "patch-x.mpq.backup", ".mpq." is found, and the rest "backup" gives BackedUp.
  const std::string file = lower_ascii(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (file.find("mpq") == std::string::npos) return std::nullopt;
  const auto at = file.find(".mpq.");
  // A plain "patch.mpq" has "mpq" but no ".mpq.", so it is NeverLooked.
  if (at == std::string::npos) return SetAside{SetAside::State::NeverLooked, {}};
  const std::string_view rest = std::string_view(file).substr(at + 5);
  if (rest.starts_with("backup")) return SetAside{SetAside::State::BackedUp, {}};
  if (rest.starts_with("disabled")) return SetAside{SetAside::State::SwitchedOff, {}};
  // Any other suffix, such as "x.mpq.old", is NeverLooked too.
  return SetAside{SetAside::State::NeverLooked, {}};
}

bool is_custom_set_aside(const AsideEntry& entry, Locale locale) {
  if (entry.second.state == SetAside::State::Unreadable) return false;
  const std::string l = lower_ascii(locale_code(locale));
  const std::string name = lower_ascii(entry.first);
  // Both sides are lower-cased, so for a locale coded "enUS" the entry "Data/enUS/base-enUS.MPQ"
  // equals "data/enus/base-enus.mpq" and is not custom.
  return name != "data/" + l + "/base-" + l + ".mpq" && name != "data/" + l + "/backup-" + l + ".mpq";
}

std::vector<mpq::SetAsideArchive> examine_set_aside(std::span<const std::string> names, const fs::path& client,
                                             const fs::path& cache_root, Locale locale, std::string_view locale_pool,
                                             std::string_view known_pool, const KnownNames& known_names,
                                             const std::function<std::string(const Error&)>& error_text) {
  std::vector<mpq::SetAsideArchive> out;
  for (const std::string& name : names) {
    // The locale pool is tried before the known pool because an archive is cached under either
    // one, depending on its listfile.
    if (auto hit = read_cached_archive(cache_root, client, name, locale_pool)) {
      out.push_back({name, std::make_shared<const mpq::Facts>(std::move(*hit))});
      continue;
    }
    if (auto hit = read_cached_archive(cache_root, client, name, known_pool)) {
      out.push_back({name, std::make_shared<const mpq::Facts>(std::move(*hit))});
      continue;
    }
    auto archive = mpq::open_mpq(client / name);
    if (!archive) {
      // An archive that can't be opened is dropped from the result rather than listed as
      // Unreadable.
      TLOG_DEBUG("tarnwick::patches", "Can't read {}, aside: {}", name, error_text(archive.error()));
      continue;
    }
    // With a live listfile the record goes under the locale pool and no extra names are offered;
    // otherwise the known names are passed as candidates and the record goes under the known pool.
    const bool live = has_live_listfile(*archive);
    auto [facts, source] = archive_facts(mpq::ArchiveAccess(*archive), client, cache_root, name,
                                         live ? locale_pool : known_pool, live ? nullptr : &known_names, locale);
    // The FactsSource is not used here; every entry holds its facts as shared immutable data.
    out.push_back({name, std::make_shared<const mpq::Facts>(std::move(facts))});
  }
  return out;
}

std::vector<UnmetNeed> make_unmet_needs(const mpq::LoadOrder& order, std::span<const mpq::SetAsideArchive> facts,
                                        std::span<const AsideEntry> aside) {
  std::vector<UnmetNeed> out;
  for (auto& finding : mpq::list_unmet_needs(order, facts)) {
    // Only the first holder is looked up; a finding whose holder is missing from `aside` is
    // dropped as well.
    if (finding.holders.empty()) continue;
    const std::string& holder = finding.holders.front();
    auto it = std::find_if(aside.begin(), aside.end(), [&](const AsideEntry& e) { return e.first == holder; });
    if (it == aside.end()) continue;
    out.push_back(UnmetNeed{finding.archive, holder, it->second, finding.owner.kind});
  }
  return out;
}

}  // namespace tarnwick::core::patches
