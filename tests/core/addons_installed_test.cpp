/*
 * These tests check how scanned addon folders are grouped into installed addons, named and sorted,
 * filtered by origin and search text, and checked against the game's archive index and
 * saved-settings files. Small helpers build fake archive indexes, folders and tocs, so most tests
 * hand a made-up AddonScan to group_installed_folders and the related queries. The end-to-end test
 * instead gets its AddonScan from scan_addons on a temporary client tree. Many results depend on
 * scan.archives and scan.complete. Without an index, or with one marked incomplete, absence cannot
 * be proven, so missing dependencies, bare folders and leftover saved files are all held back.
 */
#include <gtest/gtest.h>

#include "core/addons/installed.h"
#include "core/addons/sources.h"
#include "core/saved_variables.h"
#include "tests/core/addons_support.h"

namespace tarnwick::core {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using mpq::AddonHeld;

// An archive index holding the `.toc` of each named addon (and a deleted one).
std::shared_ptr<const mpq::LoadOrder> archives_with(std::initializer_list<std::string_view> held,
                                                    std::initializer_list<std::string_view> deleted = {}) {
  // Holds one stock archive at rank 40. Held names are hashed with forward slashes and deleted
  // names with backslashes. HoldsAddon expects both forms to be found, so these tests also rely on
  // hash_mpq_name treating the two separators alike.
  auto order = std::make_shared<mpq::LoadOrder>();
  mpq::LoadedArchive common;
  common.path = "Data/common.MPQ";
  common.rank = 40;
  common.stock = true;
  order->archives.push_back(common);
  for (const auto name : held) {
    const std::string path = "Interface/AddOns/" + std::string(name) + "/" + std::string(name) + ".toc";
    // The first field selects the archive slot; 0 is common.MPQ, the only archive here. The second
    // field marks a deleted entry.
    order->index[mpq::hash_mpq_name(path)] = mpq::IndexEntry{0, false};
  }
  for (const auto name : deleted) {
    const std::string path = "Interface\\AddOns\\" + std::string(name) + "\\" + std::string(name) + ".toc";
    order->index[mpq::hash_mpq_name(path)] = mpq::IndexEntry{0, true};
  }
  return order;
}

// raw_name is copied from name so that both agree. toc defaults to an empty Toc; pass std::nullopt
// for a folder that has no `.toc`.
InstalledFolder folder(std::string name, std::optional<Toc> toc = Toc{}, std::optional<Marker> marker = {}) {
  InstalledFolder f;
  f.name = std::move(name);
  f.raw_name = f.name;
  f.toc = std::move(toc);
  f.marker = std::move(marker);
  return f;
}

// An empty title differs from no title. GroupingAndOrder shows that a folder whose title is "" is
// still shown under its folder name.
Toc toc_with(std::optional<std::string> title, Names deps = {}, Names optional = {}, std::optional<std::string> notes = {}) {
  Toc t;
  t.title = std::move(title);
  t.dependencies = std::move(deps);
  t.optional_deps = std::move(optional);
  t.notes = std::move(notes);
  return t;
}

// Keeps the order that group_installed_folders returned, so comparisons below also check sorting.
Names display_names(const std::vector<InstalledAddon>& addons) {
  Names out;
  for (const auto& a : addons) out.push_back(addon_display_name(a));
  return out;
}

// A null index is always Undecided. A held name is Present even when the second argument is false,
// and it matches regardless of case. Otherwise that flag decides between Absent and Undecided.
TEST(ArchiveIndex, HoldsAddon) {
  const auto order = archives_with({"Blizzard_AuctionUI"}, {"Gone"});
  EXPECT_EQ(mpq::archives_hold_addon(nullptr, true, "X"), AddonHeld::Undecided);
  EXPECT_EQ(mpq::archives_hold_addon(order.get(), false, "blizzard_auctionui"), AddonHeld::Present);
  EXPECT_EQ(mpq::archives_hold_addon(order.get(), true, "Other"), AddonHeld::Absent);
  EXPECT_EQ(mpq::archives_hold_addon(order.get(), false, "Other"), AddonHeld::Undecided);
  // A deleted entry counts as not held.
  EXPECT_EQ(mpq::archives_hold_addon(order.get(), true, "Gone"), AddonHeld::Absent);
  mpq::LoadOrder beyond;
  beyond.index[mpq::hash_mpq_name("Interface\\AddOns\\X\\X.toc")] = mpq::IndexEntry{3, false};
  // An entry naming archive slot 3 in a load order with no archives is treated as not held.
  EXPECT_EQ(mpq::archives_hold_addon(&beyond, true, "X"), AddonHeld::Absent);
}

TEST(InstalledAddons, GroupingAndOrder) {
  // Folders join one addon only when source, entry and url all match.
  const Marker shared{"github", "Zeta", "https://x.y/zeta.zip"};
  AddonScan scan;
  scan.folders = {folder("A", Toc{}, shared), folder("B", Toc{}, shared), folder("Bare", std::nullopt),
                  folder("C", Toc{}, Marker{"github", "Zeta", "https://x.y/other.zip"}),
                  folder("Hand", toc_with("alpha")), folder("M", toc_with("")), folder("Titled", toc_with("Mid"))};
  // Scan order places M between A and B: folders of one install still form one addon.
  std::swap(scan.folders[1], scan.folders[5]);
  auto addons = group_installed_folders(scan);
  // The display name is taken from the marker entry, then a non-empty toc title, then the folder
  // name. Sorting ignores case: "alpha" comes before "M", although 'a' is above 'M' in ASCII.
  EXPECT_EQ(display_names(addons), (Names{"alpha", "M", "Mid", "Zeta", "Zeta"}));
  ASSERT_EQ(addons[3].folders.size(), 2u);
  EXPECT_EQ(addons[3].folders[0]->name, "A");
  EXPECT_EQ(addons[3].folders[1]->name, "B");
  EXPECT_EQ(addons[4].folders[0]->name, "C");  // differs only in url: its own addon
  // Member folders keep scan order within the group.
  EXPECT_EQ(clone_folder_names(addons[3].folders), (Names{"A", "B"}));

  // A folder without `.toc` and marker: left out without an index or with an
  // incomplete one, an addon with a complete one, left out when the archives hold it.
  scan.archives = archives_with({});
  scan.complete = false;
  // An incomplete index still leaves Bare out: five addons, as without any index.
  EXPECT_EQ(group_installed_folders(scan).size(), 5u);
  scan.complete = true;
  addons = group_installed_folders(scan);
  EXPECT_EQ(display_names(addons), (Names{"alpha", "Bare", "M", "Mid", "Zeta", "Zeta"}));
  // After sorting, index 1 is Bare. A folder with no toc and no marker that the archives do not
  // hold is flagged.
  EXPECT_TRUE(needs_attention(scan, AddonRow{nullptr, &addons[1]}));
  scan.archives = archives_with({"bare", "Hand"});
  // The lowercase "bare" still drops Bare. Hand is dropped too, even though it has a toc, because
  // the archives hold it.
  EXPECT_EQ(display_names(group_installed_folders(scan)), (Names{"M", "Mid", "Zeta", "Zeta"}));
}

TEST(InstalledAddons, PresenceAndMissingDependencies) {
  AddonScan scan;
  scan.folders = {folder("CoreLib"), folder("NoToc", std::nullopt),
                  folder("User", toc_with({}, {"corelib", "NoToc", "Blizzard_X", "Nowhere", "Nowhere"}, {"Opt"}))};
  // A scanned folder with a toc is Present, found by lowercase name. A toc-less folder gives
  // Undecided when there is no index.
  EXPECT_EQ(is_addon_present(scan, "corelib"), AddonHeld::Present);
  EXPECT_EQ(is_addon_present(scan, "notoc"), AddonHeld::Undecided);
  // Without an index nothing is missing and nothing needs attention.
  EXPECT_EQ(find_missing_dependencies(scan, scan.folders[2]), Names{});
  auto addons = group_installed_folders(scan);
  for (const auto& a : addons) EXPECT_FALSE(needs_attention(scan, AddonRow{nullptr, &a}));
  scan.archives = archives_with({"Blizzard_X"});
  scan.complete = false;
  EXPECT_EQ(find_missing_dependencies(scan, scan.folders[2]), Names{});
  scan.complete = true;
  // "corelib" is found among the folders and the archives hold the Blizzard_X name. A toc-less
  // folder does not satisfy a dependency. The duplicate "Nowhere" is reported twice in toc order,
  // and the optional "Opt" never is.
  EXPECT_EQ(find_missing_dependencies(scan, scan.folders[2]), (Names{"NoToc", "Nowhere", "Nowhere"}));
  // A folder without a toc has no dependencies to miss.
  EXPECT_EQ(find_missing_dependencies(scan, scan.folders[1]), Names{});
  addons = group_installed_folders(scan);
  // The addon is searched for by folder name, because sorting by display name puts it at a
  // position that depends on the other names.
  const auto user = std::find_if(addons.begin(), addons.end(), [](const auto& a) { return a.folders[0]->name == "User"; });
  EXPECT_TRUE(needs_attention(scan, AddonRow{nullptr, &*user}));
  // With the complete index the groups sort as CoreLib, NoToc, User, so index 0 is CoreLib.
  EXPECT_FALSE(needs_attention(scan, AddonRow{nullptr, &addons[0]}));  // CoreLib
  Entry entry{"Entry", "", {}, {}};
  // A catalog-only row, with no installed addon, never needs attention.
  EXPECT_FALSE(needs_attention(scan, AddonRow{&entry, nullptr}));
}

TEST(InstalledAddons, Dependents) {
  AddonScan scan;
  scan.folders = {folder("Lib", toc_with({}, {"lib"})), folder("Lib_Extra"), folder("One", toc_with({}, {"LIB"})),
                  folder("Two", toc_with({}, {}, {"lib_extra"})), folder("Three", toc_with({}, {"One"}, {"Lib"}))};
  // Lib and Lib_Extra share one marker and so form one addon with two folders.
  scan.folders[1].marker = scan.folders[0].marker = Marker{"s", "Lib", "u"};
  const auto addons = group_installed_folders(scan);
  const auto& lib = *std::find_if(addons.begin(), addons.end(), [](const auto& a) { return a.folders.size() == 2; });
  const auto names = [](const std::vector<const InstalledAddon*>& list) {
    Names out;
    for (const auto* a : list) out.push_back(a->folders.front()->name);
    return out;
  };
  // One requires "LIB", matched regardless of case. Three requires One and only optionally Lib.
  // Two optionally needs Lib_Extra, which counts because any folder of the group does.
  const auto required = collect_dependents(addons, lib, DependencyList::Required);
  const auto optional = collect_dependents(addons, lib, DependencyList::Optional);
  EXPECT_EQ(names(required), Names{"One"});  // Lib itself is never its own dependent
  // Dependents follow the grouped order, which is sorted by display name: Three before Two.
  EXPECT_EQ(names(optional), (Names{"Three", "Two"}));
  std::size_t position = 0;
  Names unlisted;
  while (auto name = next_unlisted_addon_name(optional, required, position)) unlisted.push_back(*name);
  EXPECT_EQ(unlisted, (Names{"Three", "Two"}));
  const std::vector<const InstalledAddon*> three_only{optional[0]};
  position = 0;
  // Three is skipped because it is in the second list, so the first call yields Two.
  EXPECT_EQ(next_unlisted_addon_name(optional, three_only, position), "Two");
  EXPECT_FALSE(next_unlisted_addon_name(optional, three_only, position));
}

TEST(InstalledAddons, OriginFilterAndSearchTexts) {
  AddonScan scan;
  scan.folders = {folder("Hand", toc_with("By hand", {}, {}, "Hand notes")), folder("Hand_Opt", toc_with({}, {}, {}, {})),
                  folder("Marked", Toc{}, Marker{"gitlab", "Marked", "u"})};
  const auto addons = group_installed_folders(scan);
  const InstalledAddon& hand = addons[0];
  const InstalledAddon& hand_opt = addons[1];
  const InstalledAddon& marked = addons[2];
  // The fourth field is the picked source, gitlab, but the entry also offers a github download.
  Entry entry{"Catalog Name", "Description",
              {Download{"github", "Dl", "u", {}, {Folder{"Foo", {}}, Folder{"Foo_Options", {}}}},
               Download{"gitlab", "Dl2", "u2", {}, {Folder{"Bar", {}}}}},
              "gitlab"};
  const OriginFilter any = AnySource{}, github = OneSource{"github"}, gitlab = OneSource{"gitlab"},
                     manual = InstalledManually{};
  EXPECT_TRUE(matches_origin(AddonRow{&entry, nullptr}, any));
  // A catalog row matches a source that any of its downloads offers, not only the picked one.
  EXPECT_TRUE(matches_origin(AddonRow{&entry, &hand}, github));
  EXPECT_FALSE(matches_origin(AddonRow{&entry, &hand}, OneSource{"other"}));
  // A row with a catalog entry never counts as installed by hand, even if an installed addon is
  // attached.
  EXPECT_FALSE(matches_origin(AddonRow{&entry, &hand}, manual));
  EXPECT_TRUE(matches_origin(AddonRow{nullptr, &hand}, manual));
  EXPECT_FALSE(matches_origin(AddonRow{nullptr, &hand}, github));
  EXPECT_TRUE(matches_origin(AddonRow{nullptr, &marked}, gitlab));
  EXPECT_FALSE(matches_origin(AddonRow{nullptr, &marked}, manual));

  // A catalog row is searched through its chosen download's folders.
  EXPECT_EQ(collect_search_texts(AddonRow{&entry, &hand}), (Names{"Catalog Name", "Description", "Bar"}));
  EXPECT_EQ(collect_search_texts(AddonRow{nullptr, &hand}), (Names{"By hand", "Hand notes", "Hand"}));
  // With no title and no notes, the display name falls back to the folder name, so the folder name
  // appears twice.
  EXPECT_EQ(collect_search_texts(AddonRow{nullptr, &hand_opt}), (Names{"Hand_Opt", "Hand_Opt"}));
  // An empty row still yields one empty string.
  EXPECT_EQ(collect_search_texts(AddonRow{}), Names{""});
}

TEST(InstalledAddons, ChangedPaths) {
  AddonScan scan;
  scan.folders = {folder("A"), folder("B")};
  scan.folders[0].changed = {"x.lua", "Libs/y.lua"};
  scan.folders[1].changed = {"z.lua"};
  const std::vector<const InstalledFolder*> both{&scan.folders[0], &scan.folders[1]};
  // Each recorded relative path is prefixed with its folder name, in folder order and then
  // recorded order.
  EXPECT_EQ(list_changed_paths(both), (Names{"A/x.lua", "A/Libs/y.lua", "B/z.lua"}));
}

TEST(CatalogSources, KeysChoicesAndCandidates) {
  const auto dl = [](std::string source, Names folders) {
    Download d{std::move(source), "n", "u", {}, {}};
    for (auto& f : folders) d.folders.push_back(Folder{f, {}});
    return d;
  };
  // The key takes the first download's folder names, lowercased, deduplicated, sorted and joined
  // with '/'.
  EXPECT_EQ(download_folder_key(std::vector{dl("a", {"Foo", "foo", "Bar"})}), "bar/foo");
  // Only the first download counts; the second download's "X" is absent from the key.
  EXPECT_EQ(download_folder_key(std::vector{dl("a", {"Foo_Options", "Foo"}), dl("b", {"X"})}), "foo/foo_options");
  EXPECT_EQ(download_folder_key(std::vector<Download>{}), "");

  std::vector<Entry> entries{
      Entry{"Foo", "", {dl("github", {"Foo", "Foo_Options"}), dl("gitlab", {"Foo", "Foo_Options"})}, {}},
      Entry{"Foo again", "", {dl("github", {"Foo_Options", "FOO"})}, {}},
      Entry{"Foo lite", "", {dl("github", {"Foo"})}, {}},
      Entry{"Empty", "", {}, {}},
  };
  // Choices are keyed by folder key, so every entry whose first download has the folders Foo and
  // Foo_Options gets gitlab.
  apply_source_choices(entries, {{"foo/foo_options", "gitlab"}});
  EXPECT_EQ(entries[0].picked_source, "gitlab");
  EXPECT_EQ(entries[1].picked_source, "gitlab");  // same folders, same key
  EXPECT_FALSE(entries[2].picked_source);
  EXPECT_EQ(chosen_download(entries[0]), &entries[0].downloads[1]);
  // A picked source that none of the entry's downloads offers falls back to the first download.
  EXPECT_EQ(chosen_download(entries[1]), &entries[1].downloads[0]);  // gitlab is not among its downloads
  EXPECT_EQ(chosen_download(entries[3]), nullptr);
  EXPECT_TRUE(lookup_named_record(entries[3]).empty());
  // Applying choices again resets every entry whose key has no choice.
  apply_source_choices(entries, {{"other", "x"}});
  EXPECT_FALSE(entries[0].picked_source);
  entries[2].picked_source = "x";
  apply_source_choices(entries, {});
  // This also clears a pick set directly on the entry.
  EXPECT_FALSE(entries[2].picked_source);

  const std::vector<Source> sources{{"github", "GitHub", "https://github.com"}, {"gitlab", "GitLab", "https://gitlab.com"}};
  EXPECT_EQ(find_catalog_source(sources, "gitlab"), &sources[1]);
  // Source ids match exactly, including case.
  EXPECT_EQ(find_catalog_source(sources, "GitLab"), nullptr);

  const auto candidates = [&](const std::set<std::string>& names) {
    std::vector<RecognitionCandidate> found;
    std::size_t position = 0;
    while (auto c = next_entry_download_folders(entries, names, position)) found.push_back(std::move(*c));
    // Candidates with more matched folders come first. Here the tie between Foo and Foo again
    // keeps entry order.
    sort_by_count_desc(found);
    Names out;
    for (const auto& c : found) out.push_back(c.entry->name);
    return out;
  };
  EXPECT_EQ(candidates({"foo"}), Names{"Foo lite"});
  EXPECT_EQ(candidates({"foo", "foo_options", "bar"}), (Names{"Foo", "Foo again", "Foo lite"}));
  // Empty names yield nothing. The entry without downloads is never a candidate.
  EXPECT_EQ(candidates({}), Names{});
  std::size_t position = 0;
  // The reported folders are the lowercase names, sorted.
  EXPECT_EQ(next_entry_download_folders(entries, {"foo", "foo_options"}, position)->folders, (Names{"foo", "foo_options"}));

  std::vector<std::pair<std::string, std::size_t>> pairs{{"b", 0}, {"a", 3}, {"b", 1}, {"a", 2}, {"B", 4}};
  sort_named_indices(pairs);
  // Sorts by name and then by index, comparing bytes: "B" comes before "a", unlike display-name
  // sorting.
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::size_t>>{{"B", 4}, {"a", 2}, {"a", 3}, {"b", 0}, {"b", 1}}));
}

TEST(SavedSettings, FileNames) {
  struct Case {
    std::string_view name;
    std::optional<std::string> addon;
  };
  const Case cases[] = {
      {"Foo.lua", "Foo"}, {"Foo.lua.bak", "Foo"}, {"MyAddon.LUA", "MyAddon"}, {"X.lua.BAK", "X"},
      {".lua", {}},       {".lua.bak", {}},       {"Foo.txt", {}},           {"Foo.lua.bak.old", {}},
      {"lua", {}},        {"Foo.lua.old", {}},
  };
  // Strips a trailing ".lua" or ".lua.bak", ignoring case, and returns the rest in its own case.
  // An empty stem or any other ending gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(saved_file_addon(c.name), c.addon) << c.name;
}

TEST(SavedSettings, CollectAndLeftovers) {
  AddonScan scan;
  scan.folders = {folder("Foo", toc_with("Bar")), folder("FOOTOO", std::nullopt)};
  // Saved files are keyed by lowercase addon name.
  scan.saved = {
      {"abc", {"/c/WTF/Account/A/Realm/Char/SavedVariables/ABC.lua", "/c/WTF/Account/A/SavedVariables/Abc.lua"}},
      {"bar", {"/c/WTF/Account/A/SavedVariables/Bar.lua"}},
      {"blizzard_x", {"/c/WTF/Account/A/SavedVariables/Blizzard_X.lua"}},
      {"foo", {"/c/WTF/Account/A/SavedVariables/Foo.lua", "/c/WTF/Account/A/SavedVariables/Foo.lua.bak"}},
      {"footoo", {"/c/WTF/Account/A/SavedVariables/FooToo.lua"}},
  };
  // Folder names decide, not titles.
  const InstalledFolder* foo = &scan.folders[0];
  // Foo's title "Bar" is ignored: only the lowercased folder name "foo" selects files.
  EXPECT_EQ(collect_saved_files(scan, std::span(&foo, 1)), scan.saved.at("foo"));
  // All folders select foo's two files plus footoo's one, three in all. A folder without a toc
  // still claims its files.
  EXPECT_EQ(collect_saved_files(scan, scan.folders).size(), 3u);

  const auto names = scanned_folder_names(scan);
  // Every folder name is lowercased, including toc-less ones.
  EXPECT_EQ(names, (std::set<std::string>{"foo", "footoo"}));
  const auto leftover_names = [&] {
    Names out;
    for (const auto& l : list_leftover_saved_files(scan, names)) out.push_back(l.name);
    return out;
  };
  EXPECT_EQ(leftover_names(), Names{});  // no archive index: no leftovers
  scan.archives = archives_with({"Blizzard_X"});
  EXPECT_EQ(leftover_names(), Names{});  // incomplete index: still none
  scan.complete = true;
  // Leftovers are names that match no folder and that the archives do not hold, so blizzard_x is
  // excluded. The name comes from the first file's stem: "ABC", not "Abc".
  EXPECT_EQ(leftover_names(), (Names{"ABC", "Bar"}));
  const auto leftovers = list_leftover_saved_files(scan, names);
  // The leftover points at the scan's own list, as the address comparison shows.
  EXPECT_EQ(leftovers[0].files, &scan.saved.at("abc"));
}

TEST(SavedSettings, ExistingFilesOfAnExport) {
  TempDir dir;
  write_file(dir / "WTF/Account/NAME/SavedVariables/Foo.lua", "");
  fs::create_directories(dir / "WTF/Account/NAME/SavedVariables/Dir.lua");
  fs::create_symlink(dir / "nowhere", dir / "WTF/Account/NAME/SavedVariables/Dangling.lua");
  // Existing components match regardless of case and come back in their on-disk spelling.
  EXPECT_EQ(resolve_case_insensitive(dir.path(), "wtf/account/NAME/savedvariables/Foo.lua"),
            dir / "WTF/Account/NAME/SavedVariables/Foo.lua");
  // Components that do not exist keep the given spelling. Here Other and everything after it stay
  // as written.
  EXPECT_EQ(resolve_case_insensitive(dir.path(), "wtf/account/Other/SavedVariables/New.lua"),
            dir / "WTF/Account/Other/SavedVariables/New.lua");
  const std::vector<fs::path> paths{"wtf/account/NAME/savedvariables/FOO.LUA", "WTF/Account/NAME/SavedVariables/Bar.lua",
                                    "WTF/Account/NAME/SavedVariables/dir.lua",
                                    "WTF/Account/NAME/SavedVariables/Dangling.lua"};
  // Returns the matching input paths in their given spelling. Bar.lua does not exist and the
  // dangling link is excluded, while the directory dir.lua counts.
  EXPECT_EQ(list_existing_saved_files(dir.path(), paths), (std::vector<fs::path>{paths[0], paths[2]}));
}

// A client on disk scanned and grouped: installed, hand-installed, modified
// and nested addons with their states.
TEST(InstalledAddons, FixtureClientEndToEnd) {
  // Fancy and Fancy_Options share a marker. Extra.lua is written after the marker, so it shows up
  // as a change. Nest has its toc only one level down, and the archives hold Blizzard_Thing.
  TempDir dir;
  const fs::path addons = dir / "Interface/AddOns";
  const Marker fancy{"github", "Fancy Bags", "https://github.com/a/fancy.zip"};
  write_file(addons / "Fancy/Fancy.toc", "## Title: Fancy\n## Version: 1.0\n## Dependencies: LibThing\n");
  write_file(addons / "Fancy_Options/Fancy_Options.toc", "## Dependencies: Fancy\n");
  write_file(addons / "Hand/Hand.toc", "## Title: Hand Made\n## OptionalDeps: Fancy\n");
  write_file(addons / "Nest/Inner/Inner.toc", "## Title: Inner\n");
  write_file(addons / "Blizzard_Thing/readme.txt", "the game's own");
  ASSERT_TRUE(write_addon_marker(addons / "Fancy", fancy));
  ASSERT_TRUE(write_addon_marker(addons / "Fancy_Options", fancy));
  write_file(addons / "Fancy_Options/Extra.lua", "added by the user");
  write_file(dir / "WTF/Account/ME/SavedVariables/Fancy.lua", "");
  write_file(dir / "WTF/Account/ME/Realm/Hero/SavedVariables/Removed.lua", "");

  // scan_addons reads the tree; the archive index and completeness are set afterwards, before
  // grouping.
  auto scan = scan_addons(dir.path());
  ASSERT_TRUE(scan);
  scan->archives = archives_with({"Blizzard_Thing"});
  scan->complete = true;
  const auto installed = group_installed_folders(*scan);
  // Blizzard_Thing is held by the archives and left out. Nest, which has no toc or marker, appears
  // under its folder name.
  EXPECT_EQ(display_names(installed), (Names{"Fancy Bags", "Hand Made", "Nest"}));
  EXPECT_EQ(clone_folder_names(installed[0].folders), (Names{"Fancy", "Fancy_Options"}));
  EXPECT_EQ(list_changed_paths(installed[0].folders), Names{"Fancy_Options/Extra.lua"});
  EXPECT_TRUE(needs_attention(*scan, AddonRow{nullptr, &installed[0]}));   // LibThing is missing
  EXPECT_FALSE(needs_attention(*scan, AddonRow{nullptr, &installed[1]}));
  EXPECT_TRUE(needs_attention(*scan, AddonRow{nullptr, &installed[2]}));   // Nest has no .toc
  EXPECT_EQ(find_missing_dependencies(*scan, *installed[0].folders[0]), Names{"LibThing"});
  EXPECT_EQ(collect_saved_files(*scan, installed[0].folders),
            std::vector<fs::path>{dir / "WTF/Account/ME/SavedVariables/Fancy.lua"});
  const auto leftovers = list_leftover_saved_files(*scan, scanned_folder_names(*scan));
  ASSERT_EQ(leftovers.size(), 1u);
  // Removed.lua lies under a character folder, yet with no matching folder it is still a leftover.
  EXPECT_EQ(leftovers[0].name, "Removed");
  const auto optional = collect_dependents(installed, installed[0], DependencyList::Optional);
  ASSERT_EQ(optional.size(), 1u);
  // Hand lists Fancy only as an optional dependency, and that makes it an optional dependent of
  // the whole Fancy Bags group.
  EXPECT_EQ(addon_display_name(*optional[0]), "Hand Made");
}

}  // namespace
}  // namespace tarnwick::core
