/*
 * Works out what installing a mod release would do to the client's other patches.
 * check_release_against_patches builds the order as it would be after the install: the client
 * archives the plan neither replaces nor writes, plus the release's loaded archives, sorted by
 * slot. It asks the mpq provider lookups the same questions with and without that order: which
 * patch files the release replaces, which patch files still outrank it, and which needs met now it
 * would leave unmet. The helpers above it turn findings into sentences through message ids, and
 * breaks.cpp uses them for ranking kinds, naming owners and capping name lists.
 */
#include "src/patches/conflicts.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include "core/mpq/findings.h"
#include "core/mpq/hash.h"
#include "core/text.h"
#include "src/i18n.h"
#include "src/mods/names.h"
#include "src/patches/breaks.h"

namespace tarnwick {

namespace mpq = core::mpq;
using mpq::FileKind;

namespace {

// The order in which kinds appear in texts; display_rank is a kind's index here.
constexpr std::array<FileKind, 7> DISPLAY_ORDER = {FileKind::models,    FileKind::tables, FileKind::textures,
                                                   FileKind::sounds,    FileKind::interface, FileKind::world,
                                                   FileKind::other};

std::string_view count_message(FileKind kind) {
  switch (kind) {
    case FileKind::tables: return "patches-count-table";
    case FileKind::models: return "patches-count-model";
    case FileKind::textures: return "patches-count-texture";
    case FileKind::sounds: return "patches-count-sound";
    case FileKind::interface: return "patches-count-interface";
    case FileKind::world: return "patches-count-world";
    // FileKind::other leaves the switch and reaches the final return.
    case FileKind::other: break;
  }
  return "patches-count-other";
}

// One archive of the order with the release: a client archive that stays, or
// a release archive.
struct Combined {
  mpq::LoadedArchive archive;
  // True for an archive of the release, false for a client archive that stays.
  bool release = false;
  std::optional<std::uint32_t> client_place;  // its place in the client's order
};

bool slot_first(const mpq::LoadedArchive& a, const mpq::LoadedArchive& b) {
  // Higher slots come first, so place 0 holds the highest slot; equal slots are ordered by path.
  if (a.slot != b.slot) return a.slot > b.slot;
  return a.path < b.path;
}

}  // namespace

bool is_internal_file(mpq::Print print) {
  static const std::array<mpq::Print, 3> internal = {mpq::hash_mpq_name("(listfile)"),
                                                     mpq::hash_mpq_name("(attributes)"),
                                                     mpq::hash_mpq_name("(signature)")};
  return std::find(internal.begin(), internal.end(), print) != internal.end();
}

int display_rank(FileKind kind) {
  return static_cast<int>(std::find(DISPLAY_ORDER.begin(), DISPLAY_ORDER.end(), kind) - DISPLAY_ORDER.begin());
}

std::optional<std::string> owner_mod_id(const std::map<std::string, std::string>& files, std::string_view name) {
  // The name is lowered in ASCII before lookup, so only lower-case keys can match.
  auto it = files.find(core::lower_ascii(name));
  if (it == files.end()) return std::nullopt;
  return it->second;
}

OwnerTexts describe_owner(const ModOwners& owners, std::string_view archive) {
  // Owned is "yes" only when the archive maps to a mod id and that id has a name; otherwise it is
  // "no" with an empty owner.
  OwnerTexts out{"no", "", std::string(archive)};
  if (auto id = owner_mod_id(owners.files, archive)) {
    if (auto name = owners.names.find(*id); name != owners.names.end()) {
      out.owned = "yes";
      out.owner = name->second;
    }
  }
  return out;
}

std::string join_few_names(std::span<const std::string> names) {
  // Up to four names are joined normally; with six, the first four are joined by commas and
  // "patches-few" gets more = 2.
  if (names.size() <= 4) return join_names_and(names);
  std::string list;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) list += ", ";
    list += names[i];
  }
  return message_text_with("patches-few", {{"list", list}, {"more", static_cast<double>(names.size() - 4)}});
}

std::optional<std::string> table_names_text(std::vector<std::string> tables) {
  if (tables.empty()) return std::nullopt;
  // Case-insensitive order; the sort is stable, so names equal apart from case keep their order,
  // and the vector is a copy, so the caller's order is untouched.
  std::stable_sort(tables.begin(), tables.end(),
                   [](const std::string& a, const std::string& b) { return core::lower_ascii(a) < core::lower_ascii(b); });
  return join_few_names(tables);
}

std::optional<std::string> kind_counts_text(const std::map<FileKind, std::uint64_t>& counts) {
  if (counts.empty()) return std::nullopt;
  std::vector<std::string> parts;
  // Parts follow DISPLAY_ORDER, not the map's order; an empty map gives no text.
  for (FileKind kind : DISPLAY_ORDER) {
    auto it = counts.find(kind);
    if (it == counts.end()) continue;
    parts.push_back(message_text_with(count_message(kind), {{"count", static_cast<double>(it->second)}}));
  }
  return join_names_and(parts);
}

void tally_overridden_file(ArchiveSummary& summary, const std::optional<std::string>& name, FileKind kind) {
  // Named tables are listed once each by their last path part, "DBFilesClient\Spell.dbc" as
  // "Spell.dbc"; unnamed tables and other kinds only add to the count.
  if (kind == FileKind::tables && name) {
    const auto cut = name->find_last_of("\\/");
    std::string last = cut == std::string::npos ? *name : name->substr(cut + 1);
    if (std::find(summary.tables.begin(), summary.tables.end(), last) == summary.tables.end()) {
      summary.tables.push_back(std::move(last));
    }
    return;
  }
  ++summary.counts[kind];
}

std::vector<std::string> summary_texts(const std::map<std::string, ArchiveSummary>& summaries, const ModOwners& owners,
                                       std::string_view tables_id, std::string_view others_id,
                                       const std::string& name) {
  std::vector<std::string> texts;
  // Each archive, in path order, gives up to two sentences: the tables one first, then the counts
  // one.
  for (const auto& [archive, summary] : summaries) {
    const OwnerTexts who = describe_owner(owners, archive);
    const MessageArgs args = {{"archive", who.archive}, {"owned", who.owned}, {"owner", who.owner}, {"name", name}};
    if (auto tables = table_names_text(summary.tables)) {
      MessageArgs with = args;
      with.emplace_back("tables", *tables);
      texts.push_back(message_text_with(tables_id, with));
    }
    if (auto others = kind_counts_text(summary.counts)) {
      MessageArgs with = args;
      with.emplace_back("others", *others);
      texts.push_back(message_text_with(others_id, with));
    }
  }
  return texts;
}

std::optional<ReleaseConflicts> check_release_against_patches(const ModOwners& owners, const core::mods::Mod& mod,
                                                              const core::mods::InstallPlan& plan,
                                                              const mpq::LoadOrder& order,
                                                              const core::mods::ReleaseFacts& release_facts) {
  // A plan that places no files gives no result at all, which differs from a result with no lines.
  if (plan.placed.empty()) return std::nullopt;
  const core::Locale locale = order.locale;

  // The path keys of every archive the plan replaces or writes; client archives with these keys
  // leave the combined order.
  std::set<std::string> gone;
  for (const auto& path : plan.replaced) gone.insert(mpq::path_key(path));
  for (const auto& file : plan.placed) gone.insert(mpq::path_key(file.path));

  // The combined order: the client's archives that stay, then the release's.
  std::vector<Combined> combined;
  std::vector<mpq::SharedFacts> further;
  mpq::ProviderOverlay overlay;
  // One entry per client place; it stays empty for an archive that leaves and is set to its new
  // place after sorting.
  overlay.places.assign(order.archives.size(), std::nullopt);
  for (std::uint32_t place = 0; place < order.archives.size(); ++place) {
    const auto& archive = order.archives[place];
    if (gone.contains(mpq::path_key(archive.path))) {
      if (archive.facts) {
        for (const auto& [print, file] : archive.facts->files) overlay.added_prints.insert(print);
      }
      continue;
    }
    combined.push_back({archive, false, place});
  }
  for (const auto& file : plan.placed) {
    if (!core::mods::is_archive_path(file.path)) continue;
    const mpq::ArchiveSlot slot = mpq::archive_slot(file.path, locale);
    // Release archives whose slot doesn't load for this locale take no place.
    if (!slot.loaded()) continue;
    auto found = release_facts.find(file.sha256);
    // Facts are found by content hash; a file without them still takes its place but brings no
    // files.
    auto facts = std::make_shared<const mpq::Facts>(found == release_facts.end() ? mpq::Facts{} : found->second);
    for (const auto& [print, f] : facts->files) overlay.added_prints.insert(print);
    further.push_back(facts);
    mpq::LoadedArchive loaded{file.path, slot, facts, 0, mpq::is_stock_archive(file.path, locale)};
    combined.push_back({std::move(loaded), true, std::nullopt});
  }
  std::stable_sort(combined.begin(), combined.end(),
                   [](const Combined& a, const Combined& b) { return slot_first(a.archive, b.archive); });
  std::vector<mpq::LoadedArchive> with_archives;
  with_archives.reserve(combined.size());
  for (std::uint32_t place = 0; place < combined.size(); ++place) {
    with_archives.push_back(combined[place].archive);
    if (combined[place].client_place) overlay.places[*combined[place].client_place] = place;
  }
  // with sees the combined order over the client's index through the overlay; without is the
  // client's order as it stands.
  const mpq::ProviderView with{with_archives, &order.index, &overlay};
  const mpq::ProviderView without = mpq::plain_view(order);

  // Overrides.
  std::map<std::string, ArchiveSummary> replacing;
  std::map<std::string, ArchiveSummary> outranking;
  for (std::uint32_t place = 0; place < combined.size(); ++place) {
    const Combined& entry = combined[place];
    // Only the release's own non-stock archives with facts are checked.
    if (!entry.release || entry.archive.stock || !entry.archive.facts) continue;
    for (const auto& [print, file] : entry.archive.facts->files) {
      if (is_internal_file(print)) continue;
      const mpq::Provider now = mpq::find_provider(with, print);
      if (now.state == mpq::ProviderState::NoProvider) continue;
      // The name is computed only for files that get tallied.
      const auto name = [&] {
        return mpq::file_name_for_print(order.archives, print, std::nullopt, further, file.kind).name;
      };
      // The release wins the file, so what provided it before is replaced, unless nothing did, the
      // loser is stock, or the plan removes the loser anyway and it has no new place.
      if (now.place == place) {
        const mpq::Provider before = mpq::find_provider(without, print);
        if (!mpq::is_available(without, before)) continue;
        const auto& loser = order.archives[before.place];
        if (loser.stock || !overlay.places[before.place]) continue;
        tally_overridden_file(replacing[loser.path], name(), file.kind);
      } else if (now.place < combined.size()) {
        const Combined& winner = combined[now.place];
        if (winner.release || winner.archive.stock || file.deleted) continue;
        tally_overridden_file(outranking[winner.archive.path], name(), file.kind);
      }
    }
  }
  ReleaseConflicts out;
  out.lines = summary_texts(replacing, owners, "patches-replaces-tables", "patches-replaces-others", mod.name);
  for (auto& line : summary_texts(outranking, owners, "patches-overridden-tables", "patches-overridden-others", mod.name)) {
    out.lines.push_back(std::move(line));
  }

  // Needs met now that the release would leave unmet.
  std::vector<mpq::BrokenNeed> broken;
  for (const auto& need : order.needs) {
    // Only needs met now whose needing archive stays in the new order are checked.
    if (!need.met || need.place >= order.archives.size()) continue;
    const auto new_place = overlay.places[need.place];
    if (!new_place) continue;
    const mpq::Provider owner_now = mpq::find_provider(with, need.owner);
    // The needing archive must still provide the owner file itself; if another archive now
    // provides it, the need is not reported.
    if (!mpq::is_available(with, owner_now) || owner_now.place != *new_place) continue;
    // Any candidate that is still available keeps the need met.
    const bool still_met = std::any_of(need.candidates.begin(), need.candidates.end(), [&](mpq::Print p) {
      return mpq::is_available(with, mpq::find_provider(with, p));
    });
    if (still_met) continue;
    std::optional<std::pair<mpq::Print, std::uint32_t>> wanted;
    // The first candidate, in order, that was available before is named as the one wanted, with
    // its provider's place; without one, the need is skipped.
    for (mpq::Print p : need.candidates) {
      const mpq::Provider before = mpq::find_provider(without, p);
      if (mpq::is_available(without, before)) {
        wanted = {p, before.place};
        break;
      }
    }
    if (!wanted) continue;
    // Display-table owners are reported as tables, all others as models.
    const FileKind kind = need.owner_kind == mpq::OwnerKind::DisplayTable ? FileKind::tables : FileKind::models;
    mpq::BrokenNeed record;
    record.archive = order.archives[need.place].path;
    record.provider = order.archives[wanted->second].path;
    record.owner = mpq::file_name_for_print(
        order.archives, need.owner,
        need.owner_name ? std::optional<std::string_view>(*need.owner_name) : std::nullopt, {}, kind);
    record.owner.kind = kind;
    record.wanted = mpq::file_name_for_print(order.archives, wanted->first, std::nullopt, further, std::nullopt);
    broken.push_back(std::move(record));
  }
  // Sorting first puts equal findings side by side, so unique drops every duplicate.
  mpq::sort_findings(broken);
  broken.erase(std::unique(broken.begin(), broken.end(), mpq::same_finding), broken.end());

  const auto texts = patch_break_texts(broken, owners, mod);
  if (!texts.empty()) {
    // The headline counts distinct needing archives; the details are all the texts joined by
    // single spaces.
    std::set<std::string> archives;
    for (const auto& b : broken) archives.insert(b.archive);
    std::string details;
    for (const auto& t : texts) {
      if (!details.empty()) details += ' ';
      details += t;
    }
    out.would_break = std::pair{
        message_text_with("patches-would-break", {{"count", static_cast<double>(archives.size())}}), std::move(details)};
  }
  return out;
}

}  // namespace tarnwick
