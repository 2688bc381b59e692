/*
 * Runs the whole patch scan of one client. It walks the chosen Data folder and sorts each entry
 * into a load slot or the set-aside list. A first pass takes each loaded archive's facts from the
 * cache or opens the archive, and builds the ranked groups. A second pass, in rank order, gathers
 * the facts. Archives without a live file list are held back until the names known from the other
 * archives can be pooled for them. The Scan struct carries the progress counters and the facts map
 * shared by both passes, and the results feed the load order, unmet needs, unreadable list and
 * cache pruning.
 */
#include "core/patches/scan.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/mpq/archive.h"
#include "core/mpq/data_folder.h"
#include "core/mpq/inspect.h"
#include "core/patches/cache.h"
#include "core/text.h"

namespace tarnwick::core::patches {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Slots that are not base archives get ranks counting up from here.
constexpr std::uint32_t FIRST_RANK = 64;
// A Reading event is sent at 200, 400, 600 and so on reads, never at other counts.
constexpr std::uint64_t READS_PER_ITEM = 200;

Elapsed elapsed_since(Clock::time_point start) {
  const auto now = Clock::now();
  // If the clock reads earlier than the start, zero is reported instead of a negative span.
  if (now < start) return {};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
  // For example, 2500000000 ns gives 2 seconds and 500000000 nanoseconds.
  return Elapsed{static_cast<std::uint64_t>(ns / 1000000000), static_cast<std::uint32_t>(ns % 1000000000)};
}

// The archive files of one Data folder and its locale folders.
std::vector<mpq::DataEntry> walk_data(const mpq::DataEntry& data, std::string_view code) {
  std::vector<mpq::DataEntry> entries = mpq::list_folder_entries(data.path, data.name);
  for (const auto& locale : mpq::list_named_entries(data.path, data.name, code)) {
    auto inside = mpq::list_folder_entries(locale.path, locale.name);
    std::move(inside.begin(), inside.end(), std::back_inserter(entries));
  }
  return entries;
}

// Names of every Data variant that differ only in ASCII case.
std::vector<std::vector<std::string>> find_twins(const std::vector<mpq::DataEntry>& datas, std::string_view code) {
  // Names are grouped under their lowercased form. After sorting and removing exact duplicates,
  // only names that differ purely in letter case remain as more than one entry in a group.
  std::map<std::string, std::vector<std::string>> by_key;
  for (const auto& data : datas) {
    for (auto& e : walk_data(data, code)) {
      if (lower_ascii(e.name).find("mpq") == std::string::npos) continue;
      by_key[lower_ascii(e.name)].push_back(std::move(e.name));
    }
  }
  std::vector<std::vector<std::string>> twins;
  for (auto& [key, names] : by_key) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.size() > 1) twins.push_back(std::move(names));
  }
  // Groups are ordered by their bytewise first name.
  std::sort(twins.begin(), twins.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return twins;
}

struct Scan {
  Scan(const fs::path& client, Locale locale, const fs::path& root, const ProgressSink& sink)
      : client(client), locale(locale), code(locale_code(locale)), root(root), sink(sink), start(Clock::now()) {}

  // client, root and sink are held by reference, so a Scan must not outlive the arguments it was
  // built from.
  const fs::path& client;
  Locale locale;
  std::string code;
  const fs::path& root;
  const ProgressSink& sink;
  Clock::time_point start;
  // index is incremented before an archive's first event, which makes it 1-based. total is filled
  // in once ranking is done.
  std::uint64_t index = 0;
  std::uint64_t total = 0;

  std::map<std::string, mpq::Facts> facts;
  std::optional<std::string> known_pool;
  // Both lazy values are computed once and are never refreshed when facts grows. Their first use
  // must therefore come after every archive with a file list has been looked at.
  std::optional<std::vector<std::string>> known;

  void send(const std::string& name, ProgressKind kind) const {
    sink(InspectionProgress{name, elapsed_since(start), std::move(kind), index, total});
  }

  // Looking, the facts through the counted access, Looked.
  void look(const std::string& name, mpq::MpqArchive& archive, std::string_view pool, const KnownNames* extra) {
    ++index;
    send(name, progress::Looking{});
    std::uint64_t reads = 0;
    // The counted access calls this hook on every read inside the archive.
    mpq::ArchiveAccess counted(archive, [&] {
      if (++reads % READS_PER_ITEM != 0) return;
      send(name, progress::Reading{reads});
    });
    auto [got, source] = archive_facts(counted, client, root, name, pool, extra, locale);
    facts.insert_or_assign(name, std::move(got));
    send(name, progress::Looked{source == FactsSource::FromCache ? progress::Outcome::FromCache
                                                                 : progress::Outcome::Read});
  }

  const std::vector<std::string>& known_names() {
    if (!known) {
      std::vector<std::string> names;
      for (const auto& [name, f] : facts) {
        // The names from every archive's facts are gathered, then sorted and made distinct.
        for (const auto& [print, n] : f.names) names.push_back(n);
      }
      std::sort(names.begin(), names.end());
      names.erase(std::unique(names.begin(), names.end()), names.end());
      known = std::move(names);
    }
    return *known;
  }

  const std::string& known_names_pool_text() {
    if (!known_pool) {
      std::vector<mpq::Print> prints;
      for (const auto& [name, f] : facts) {
        for (const auto& [print, n] : f.names) prints.push_back(print);
      }
      known_pool = known_names_pool(code, std::move(prints));
    }
    return *known_pool;
  }
};

}  // namespace

std::string known_names_pool(std::string_view locale_code, std::vector<mpq::Print> prints) {
  std::sort(prints.begin(), prints.end(), [](const mpq::Print& a, const mpq::Print& b) {
    return std::pair(a.hash_a, a.hash_b) < std::pair(b.hash_a, b.hash_b);
  });
  // Sorting first means the same set of prints always gives the same text, whatever order the
  // archives were read in.
  prints.erase(std::unique(prints.begin(), prints.end()), prints.end());
  std::string bytes;
  bytes.reserve(prints.size() * 8);
  for (const auto& p : prints) {
    for (std::uint32_t v : {p.hash_a, p.hash_b}) {
      // Each value is written least significant byte first. For example, 0x01020304 becomes the
      // bytes 04 03 02 01.
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
  }
  return std::string(locale_code) + ":" + short_digest_hex(bytes);
}

std::expected<PatchInspection, std::string> inspect_client_patches(const fs::path& client, Locale locale,
                                                                   const fs::path& cache_root,
                                                                   const ProgressSink& progress,
                                                                   const ErrorText& error_text) {
  Scan scan(client, locale, cache_root, progress);
  auto listed = list_mpq_archives(client, locale);
  // Only a failing listing ends the scan. Later failures are recorded in the result instead.
  if (!listed) return std::unexpected(error_text(listed.error()));
  PatchInspection out;
  out.listed = std::move(*listed);

  // The walk: the one Data folder the listing names (the bytewise smallest
  // variant), its files, then its locale folders' files.
  const auto datas = mpq::list_named_entries(client, "", "Data");
  std::vector<mpq::DataEntry> entries;
  if (!datas.empty()) entries = walk_data(datas.front(), scan.code);
  // Twins are found across every Data variant, even though only the first variant is walked.
  out.twins = find_twins(datas, scan.code);

  std::map<mpq::ArchiveSlot, std::vector<mpq::DataEntry>> slots;
  for (auto& e : entries) {
    mpq::ArchiveSlot slot = mpq::archive_slot(e.name, locale);
    if (slot.loaded()) {
      slots[std::move(slot)].push_back(std::move(e));
    } else if (auto aside = classify_set_aside(e.name)) {
      out.aside.emplace_back(std::move(e.name), std::move(*aside));
    }
  }

  // First pass: the cache, else open the archive.
  std::map<std::string, mpq::Facts> cached;
  std::map<std::string, mpq::MpqArchive> opened;
  std::uint32_t counter = FIRST_RANK;
  bool first_pass_failed = false;
  for (auto& [slot, list] : slots) {
    // The stable sort keeps each group's names bytewise ascending.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    RankGroup group;
    for (const auto& e : list) {
      // A cache hit skips opening the archive, and its facts are held for the second pass.
      if (auto hit = read_cached_archive(cache_root, client, e.name, scan.code)) {
        cached.insert_or_assign(e.name, std::move(*hit));
        group.names.push_back(e.name);
        continue;
      }
      auto archive = mpq::open_mpq(e.path);
      if (!archive) {
        out.aside.emplace_back(e.name, SetAside{SetAside::State::Unreadable, error_text(archive.error())});
        // An archive that can't be opened leaves its group and marks the scan incomplete.
        first_pass_failed = true;
        continue;
      }
      opened.insert_or_assign(e.name, std::move(*archive));
      group.names.push_back(e.name);
    }
    // A slot with nothing usable makes no group and uses up no counter rank.
    if (group.names.empty()) continue;
    if (auto* base = std::get_if<mpq::ArchiveSlot::Base>(&slot.value)) {
      group.rank = base->priority;
    } else {
      // For example, the first two non-base slots in map order get ranks 64 and 65.
      group.rank = counter++;
    }
    out.groups.push_back(std::move(group));
  }

  // The sort is stable, so groups with equal ranks keep their slot order.
  std::stable_sort(out.groups.begin(), out.groups.end(), [](const auto& a, const auto& b) { return a.rank > b.rank; });
  std::stable_sort(out.aside.begin(), out.aside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::uint32_t, std::string>> ranked;
  for (const auto& g : out.groups) {
    for (const auto& n : g.names) ranked.emplace_back(g.rank, n);
  }
  scan.total = ranked.size();

  // Second pass, in rank order; archives without a live file list wait.
  std::vector<std::pair<std::string, mpq::MpqArchive>> deferred;
  for (const auto& [rank, name] : ranked) {
    // Cached facts are reported as Looking and then Looked FromCache, with no reads.
    if (auto it = cached.find(name); it != cached.end()) {
      ++scan.index;
      scan.send(name, progress::Looking{});
      scan.facts.insert_or_assign(name, std::move(it->second));
      cached.erase(it);
      scan.send(name, progress::Looked{progress::Outcome::FromCache});
      continue;
    }
    std::optional<mpq::MpqArchive> archive;
    if (auto it = opened.find(name); it != opened.end()) {
      archive = std::move(it->second);
      opened.erase(it);
    } else {
      // A name not held from the first pass is opened again from the client folder.
      auto again = mpq::open_mpq(client / name);
      if (!again) {
        ++scan.index;
        scan.send(name, progress::Looking{});
        // A failed archive gets no facts, so it also makes the scan incomplete.
        scan.send(name, progress::Looked{progress::Outcome::Failed});
        out.unreadable.emplace_back(name, error_text(again.error()));
        continue;
      }
      archive = std::move(*again);
    }
    // Without a live file list, the archive has to wait until the other archives' names can be
    // pooled for it.
    if (!has_live_listfile(*archive)) {
      deferred.emplace_back(name, std::move(*archive));
      continue;
    }
    scan.look(name, *archive, scan.code, nullptr);
  }

  // Known names, for the archives without a file list.
  std::vector<std::string> custom_aside;
  for (const auto& entry : out.aside) {
    if (is_custom_set_aside(entry, locale)) custom_aside.push_back(entry.first);
  }
  std::vector<mpq::SetAsideArchive> aside_facts;
  if (!deferred.empty() || !custom_aside.empty()) {
    // The pool and the known names are built only now, after every archive with a file list has
    // been looked at, so they include all of those archives' names.
    const std::string pool = scan.known_names_pool_text();
    const KnownNames known = [&]() -> const std::vector<std::string>& { return scan.known_names(); };
    for (auto& [name, archive] : deferred) scan.look(name, archive, pool, &known);
    deferred.clear();
    aside_facts = examine_set_aside(custom_aside, client, cache_root, locale, scan.code, pool, known, error_text);
  }

  // The game's own archives keep no names.
  for (const auto& [rank, name] : ranked) {
    if (!mpq::is_stock_archive(name, locale)) continue;
    // The names are cleared before slimming and resolving the load order.
    if (auto it = scan.facts.find(name); it != scan.facts.end()) it->second.names.clear();
  }

  std::vector<mpq::RankedArchive> triples;
  for (const auto& [rank, name] : ranked) {
    auto it = scan.facts.find(name);
    // Archives that failed to give facts are left out here.
    if (it == scan.facts.end()) continue;
    auto slim = mpq::slim_stock_facts(name, std::move(it->second), locale);
    scan.facts.erase(it);
    triples.push_back(mpq::RankedArchive{name, std::make_shared<const mpq::Facts>(std::move(slim)), rank});
  }
  auto order = std::make_shared<mpq::LoadOrder>(mpq::resolve_load_order(triples, locale));
  // For example, 5 ranked archives with only 4 sets of facts gives false.
  out.complete = triples.size() == ranked.size() && !first_pass_failed;
  out.unmet = make_unmet_needs(*order, aside_facts, out.aside);
  out.order = std::move(order);
  aside_facts.clear();

  for (const auto& [name, state] : out.aside) {
    // Set-aside archives that couldn't be read are also reported here, and the list is sorted by
    // name.
    if (state.state == SetAside::State::Unreadable) out.unreadable.emplace_back(name, state.error);
  }
  std::stable_sort(out.unreadable.begin(), out.unreadable.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<std::string> keep;
  for (const auto& [rank, name] : ranked) keep.push_back(name);
  for (const auto& [name, state] : out.aside) keep.push_back(name);
  // Cache files for archives no longer ranked or set aside are removed.
  prune_client_cache(cache_root, client, keep);
  return out;
}

}  // namespace tarnwick::core::patches
