// Finding catalog entries that account for hand-installed addon folders:
// which folders take part, case, claims, the marker's download, the order
// and what was dismissed.
#include <gtest/gtest.h>

#include "core/adoption.h"
#include "core/mpq/hash.h"
#include "core/mpq/load_order.h"

namespace tarnwick::core {
namespace {

using Names = std::vector<std::string>;

// A folder counts as hand-installed here: it has a Toc, with the given version or none, and no
// marker. `raw_name` copies `name`, so the spelling on disk and the matched name start out the
// same.
InstalledFolder installed(std::string name, std::optional<std::string> version = {}) {
  InstalledFolder f;
  f.name = std::move(name);
  f.raw_name = f.name;
  f.toc = Toc{};
  f.toc->version = std::move(version);
  return f;
}

// The same folder with its Toc dropped; the case table expects such a folder never to be proposed.
InstalledFolder without_toc(std::string name) {
  auto f = installed(std::move(name));
  f.toc.reset();
  return f;
}

// Only the presence of a marker matters to these tests: a marked folder is never proposed,
// whatever the marker holds.
InstalledFolder marked(std::string name) {
  auto f = installed(std::move(name));
  f.marker = Marker{"github", "Old", "https://example.invalid/old.zip"};
  return f;
}

Download download(std::string source, std::vector<Folder> folders, std::string name = "") {
  Download d;
  d.source = std::move(source);
  d.name = name.empty() ? d.source + "-download" : std::move(name);
  d.url = "https://" + d.source + ".example/" + d.name + ".zip";
  d.folders = std::move(folders);
  return d;
}

// The version is optional; a folder without one states nothing for the marker's version matching.
// The last two fields stay default.
Folder folder(std::string name, std::optional<std::string> version = {}) { return Folder{std::move(name), std::move(version), {}, {}}; }

Entry entry(std::string name, std::vector<Download> downloads) {
  Entry e;
  e.name = std::move(name);
  e.downloads = std::move(downloads);
  return e;
}

// An entry with one download from "github" holding these folders.
Entry simple(std::string name, const Names& folders) {
  std::vector<Folder> fs;
  for (const auto& f : folders) fs.push_back(folder(f));
  return entry(std::move(name), {download("github", std::move(fs))});
}

// An archive index holding the `.toc` of each named addon.
std::shared_ptr<const mpq::LoadOrder> archives_with(std::initializer_list<std::string_view> held) {
  // Each held name is keyed by the hash of its .toc path inside the archives. The case table holds
  // "BAGS" and expects an installed "Bags" to be left out, so the lookup does not depend on letter
  // case.
  auto order = std::make_shared<mpq::LoadOrder>();
  order->archives.push_back(mpq::LoadedArchive{"Data/common.MPQ", {}, nullptr, 40, true});
  for (const auto name : held) {
    const std::string path = "Interface\\AddOns\\" + std::string(name) + "\\" + std::string(name) + ".toc";
    // Only the hashed key marks a .toc as held; the entry's contents are not examined by these
    // tests.
    order->index[mpq::hash_mpq_name(path)] = mpq::IndexEntry{0, false};
  }
  return order;
}

Names names_of(const std::vector<RecognizedAddon>& proposals) {
  Names out;
  for (const auto& p : proposals) out.push_back(p.name);
  return out;
}

// Passes an empty dismissal set by default, so most tests see every candidate.
std::vector<RecognizedAddon> find(const AddonScan& scan, const std::vector<Entry>& entries,
                                  const std::set<DismissalKey>& dismissed = {}) {
  return find_recognizable_addons(scan, entries, dismissed);
}

// Each case places one folder in the scan and offers one entry "Bags" that lists a folder "Bags".
// A folder is proposed unless it has a marker, has no .toc, or the archive index holds its .toc.
// The `complete` flag changes nothing when the index lacks the .toc: the undecided and the
// surely-lacking cases both propose.
TEST(Adoption, WhichFoldersTakePart) {
  struct Case {
    const char* what;
    InstalledFolder folder;
    std::shared_ptr<const mpq::LoadOrder> archives;
    bool complete;
    bool proposed;
  };
  const std::vector<Case> cases = {
      {"a bare hand-installed folder, no archive index", installed("Bags"), nullptr, false, true},
      {"the archives' answer is undecided", installed("Bags"), archives_with({"Other"}), false, true},
      {"the archives surely lack it", installed("Bags"), archives_with({"Other"}), true, true},
      {"a folder with a marker", marked("Bags"), nullptr, false, false},
      {"a folder without a .toc", without_toc("Bags"), nullptr, false, false},
      {"the archives hold its .toc", installed("Bags"), archives_with({"BAGS"}), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddonScan scan;
    scan.folders = {c.folder};
    scan.archives = c.archives;
    scan.complete = c.complete;
    EXPECT_EQ(find(scan, {simple("Bags", {"Bags"})}).size(), c.proposed ? 1u : 0u);
  }
}

// The entry lists "bagnon" and "BAGNON", which are equal in lower case and collapse into one
// folder. On disk "bagnon_options" is later replaced by "Bagnon_Options". The proposal reports
// spellings from disk, while the dismissal key is the lower-cased set.
TEST(Adoption, CaseIsIgnoredAndTheSpellingOnDiskKept) {
  AddonScan scan;
  // Full Unicode lower-casing: "ÉCLAIR" matches "éclair"; the later of two
  // folders equal in lower case stands for both.
  scan.folders = {installed("éclair"), installed("bagnon_options"), installed("Bagnon_Options"), installed("BAGNON")};
  const auto proposals = find(scan, {entry("Bagnon", {download("github", {folder("Bagnon_Options"), folder("bagnon"),
                                                                          folder("BAGNON")})}),
                                     simple("Éclair", {"ÉCLAIR"})});
  ASSERT_EQ(proposals.size(), 2u);
  EXPECT_EQ(proposals[0].name, "Bagnon");
  // "BAGNON" sorts before "Bagnon_Options" because 'A' (0x41) comes before 'a' (0x61) byte for
  // byte.
  EXPECT_EQ(proposals[0].folders, (Names{"BAGNON", "Bagnon_Options"}));
  EXPECT_EQ(dismissal_key(proposals[0]), (DismissalKey{"bagnon", "bagnon_options"}));
  // The entry has one download, so the marker is built from that download's source, name and URL.
  EXPECT_EQ(proposals[0].marker, (Marker{"github", "github-download", "https://github.example/github-download.zip"}));
  EXPECT_EQ(proposals[1].folders, Names{"éclair"});
}

// "Triple ABX" needs X, so it drops out. "Pair AB" is larger than "Single A" and takes A. "Pair
// CD" and "Pair DE" are the same size, so the earlier one gets D. E is left unclaimed, and an
// entry with no folders proposes nothing. The survivors come back sorted by name.
TEST(Adoption, BiggerEntriesClaimTheirFoldersFirst) {
  AddonScan scan;
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) scan.folders.push_back(installed(name));
  const std::vector<Entry> entries = {
      simple("Single A", {"A"}),       // loses A to the bigger entry
      simple("Pair CD", {"C", "D"}),   // ties with "Pair DE": the earlier wins
      simple("Triple ABX", {"A", "B", "X"}),  // X isn't installed: not a candidate
      simple("Pair AB", {"A", "B"}),
      simple("Pair DE", {"D", "E"}),   // loses D; E stays free and unclaimed
      simple("Lone F", {"F"}),
      entry("No folders", {download("github", {})}),
  };
  EXPECT_EQ(names_of(find(scan, entries)), (Names{"Lone F", "Pair AB", "Pair CD"}));
}

// A download qualifies only if every version it states equals the installed one; the qualifying
// download with the most matches wins. For example, with Bags "1.0" and Maps "2.0", "new" fails on
// Bags. "old" matches Bags and states nothing for Maps, scoring 1. "bare" scores 0, so "old" is
// chosen.
TEST(Adoption, TheMarkerTakesTheDownloadMatchingTheInstalledVersions) {
  struct Case {
    const char* what;
    std::optional<std::string> bags_version;
    std::optional<std::string> maps_version;
    std::string chosen;
  };
  // new: both folders stated; old: only Bags stated; bare: nothing stated.
  const std::vector<Case> cases = {
      {"both folders match the newest", "2.0", "2.0", "new"},
      {"only the old one's stated version matches", "1.0", "2.0", "old"},
      {"no stated version matches: the download without versions", "3.0", "3.0", "bare"},
      {"a .toc without a version matches nothing stated", std::nullopt, std::nullopt, "bare"},
      {"versions compare byte for byte", "2.0 ", "2.0", "bare"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddonScan scan;
    scan.folders = {installed("Bags", c.bags_version), installed("Maps", c.maps_version)};
    const Entry e = entry("Bags", {download("github", {folder("Bags", "2.0"), folder("Maps", "2.0")}, "new"),
                                   download("gitlab", {folder("Bags", "1.0"), folder("Maps")}, "old"),
                                   download("mirror", {folder("Bags"), folder("Maps")}, "bare")});
    const auto proposals = find(scan, {e});
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].marker.entry, c.chosen);
  }
  // Nothing qualifies: the first download.
  AddonScan scan;
  scan.folders = {installed("Bags", "9")};
  // Installed "9" disagrees with both stated versions, so no download qualifies and the first one
  // is used.
  const auto proposals = find(scan, {entry("Bags", {download("github", {folder("Bags", "2")}, "first"),
                                                    download("gitlab", {folder("Bags", "1")}, "second")})});
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0].marker, (Marker{"github", "first", "https://github.example/first.zip"}));
  // Equal scores: the first of them.
  const auto tied = find(scan, {entry("Bags", {download("github", {folder("Bags", "1")}, "a"),
                                               download("gitlab", {folder("Bags", "9")}, "b"),
                                               download("mirror", {folder("Bags", "9")}, "c")})});
  ASSERT_EQ(tied.size(), 1u);
  EXPECT_EQ(tied[0].marker.entry, "b");
}

// The folder set comes from the download of the picked source, or from the first download when no
// source is picked. The first download here needs "Extra", which is not installed, so nothing is
// proposed.
TEST(Adoption, ThePickedSourceDecidesTheFolders) {
  AddonScan scan;
  scan.folders = {installed("Old"), installed("New")};
  Entry e = entry("Thing", {download("github", {folder("New"), folder("Extra")}), download("gitlab", {folder("Old")})});
  EXPECT_TRUE(find(scan, {e}).empty()) << "the first download needs Extra";
  e.picked_source = "gitlab";
  auto proposals = find(scan, {e});
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0].folders, Names{"Old"});
  // A picked source that has no download: the first download's folders.
  scan.folders.push_back(installed("Extra"));
  // "gone" names no download, so the first download decides. With "Extra" now installed, its
  // folders come back sorted.
  e.picked_source = "gone";
  proposals = find(scan, {e});
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0].folders, (Names{"Extra", "New"}));
}

// Entries are ordered by name without regard to case. Here "Alpha" and "alpha" tie in lower case
// and come out as "Alpha" before "alpha".
TEST(Adoption, DisplayOrderAndDismissedFolderSets) {
  AddonScan scan;
  for (const char* name : {"a", "b", "c", "d"}) scan.folders.push_back(installed(name));
  const std::vector<Entry> entries = {simple("beta", {"a"}), simple("Alpha", {"b"}), simple("alpha", {"c"}),
                                      simple("Gamma", {"d"})};
  EXPECT_EQ(names_of(find(scan, entries)), (Names{"Alpha", "alpha", "beta", "Gamma"}));
  // A dismissed folder set stays away under any entry; other sets still show.
  const std::vector<Entry> renamed = {simple("Renamed", {"A"}), simple("Alpha", {"b"})};
  // Dismissal keys are lower-cased folder sets, not entry names. Entry "Renamed" claims folder
  // "A", which lowers to the dismissed {"a"}, so it stays hidden. The unused {"c"} key hides
  // nothing.
  EXPECT_EQ(names_of(find(scan, renamed, {{"a"}, {"c"}})), Names{"Alpha"});
}

}  // namespace
}  // namespace tarnwick::core
