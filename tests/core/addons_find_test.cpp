#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "core/addons/find.h"
#include "tests/core/addons_support.h"

namespace tarnwick::core {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// name and path (relative to the root) of each folder found.
std::vector<std::pair<std::string, std::string>> found_in(const fs::path& root) {
  auto found = find_addon_folders(root);
  if (!found) throw std::runtime_error(core_error_display(found.error()));
  std::vector<std::pair<std::string, std::string>> out;
  for (const FoundFolder& f : *found) out.emplace_back(f.name, fs::relative(f.path, root).string());
  return out;
}

using Found = std::vector<std::pair<std::string, std::string>>;

TEST(FindAddonFolders, NestedAddonsMoveOutOnlyWhenTheyMust) {
  TempDir dir;
  // A repository folder holding an addon and its options addon.
  const fs::path repo = dir / "a";
  write_file(repo / "Repo-main/Repo.toc", "## Title: Repo\n");
  write_file(repo / "Repo-main/Core.lua", "x");
  write_file(repo / "Repo-main/Repo_Options/Repo_Options.toc", "## Dependencies: repo\n");
  EXPECT_EQ(found_in(repo), (Found{{"Repo", "Repo-main"}, {"Repo_Options", "Repo-main/Repo_Options"}}));

  // Already named like its addon: installed whole, options inside.
  const fs::path named = dir / "b";
  write_file(named / "repo/Repo.toc", "## Title: Repo\n");
  write_file(named / "repo/Repo_Options/Repo_Options.toc", "## Dependencies: Repo\n");
  EXPECT_EQ(found_in(named), (Found{{"Repo", "repo"}}));

  // The outer addon loads files from the nested folder by path.
  for (const std::string& mention : {"<Include file=\"REPO_OPTIONS\\Options.xml\"/>", "repo_options/x.lua"}) {
    const fs::path loads = dir / ("c" + std::to_string(mention.size()));
    write_file(loads / "Repo-main/Repo.toc", "## Title: Repo\n");
    write_file(loads / "Repo-main/Libs/embeds.xml", mention);
    write_file(loads / "Repo-main/Repo_Options/Repo_Options.toc", "## Dependencies: Repo\n");
    EXPECT_EQ(found_in(loads), (Found{{"Repo", "Repo-main"}})) << mention;
  }

  // A nested folder that does not depend on the outer addon stays, and
  // nothing below it is searched.
  const fs::path other = dir / "d";
  write_file(other / "Pack/Pack.toc", "");
  write_file(other / "Pack-x/Pack.toc", "");
  write_file(other / "Pack-x/Lib/Lib.toc", "## Dependencies: Other\n");
  write_file(other / "Pack-x/Lib/Deep/Deep.toc", "## Dependencies: Pack\n");
  EXPECT_EQ(found_in(other), (Found{{"Pack", "Pack"}}));
}

// One outer addon with nested modules, each mentioned (or not) by path in
// the outer addon's files in one of the ways that count.
void write_module_suite(const fs::path& root) {
  const fs::path outer = root / "Suite-main";
  write_file(outer / "Suite.toc", "## Title: Suite\nModules\\Listed\\Listed.lua\n");
  write_file(outer / "Core.xml", "<Include file=\"Modules/SLASHED/Slashed.xml\"/>\n");
  for (int m = 0; m < 6; ++m) {
    const std::string name = "Module" + std::to_string(m);
    write_file(outer / "Modules" / name / (name + ".toc"), "## Dependencies: Suite\n");
    // Each mentions its own folder, which never counts, and a sibling's name
    // without a separator, which doesn't either.
    write_file(outer / "Modules" / name / "Load.xml", "<Script file=\"" + name + "\\Load.lua\"/> Module9 Sibling");
    write_file(outer / "Modules" / name / "Xml/Part.xml", "<Ui/>");
  }
  for (const char* name : {"Listed", "Slashed", "Sibling"}) {
    write_file(outer / "Modules" / name / (std::string(name) + ".toc"), "## Dependencies: Suite\n");
    write_file(outer / "Modules" / name / "Load.xml", "<Ui/>");
  }
  // A module loaded through a sibling module's files: still the outer tree.
  write_file(outer / "Modules/Module5/Extra.xml", "<Include file=\"..\\sibling\\Load.xml\"/>");
  // A suffix of a longer folder name followed by a separator counts too.
  write_file(outer / "Modules/Tail/Tail.toc", "## Dependencies: Suite\n");
  write_file(outer / "Modules/Module0/Longer.xml", "<Script file=\"MyTail\\x.lua\"/>");
  // A folder name holding a backslash, mentioned whole.
  write_file(outer / "Modules/Back\\Slash/Back\\Slash.toc", "## Dependencies: Suite\n");
  write_file(outer / "Modules/Module1/Odd.xml", "<Script file=\"back\\slash/x.lua\"/>");
}

TEST(FindAddonFolders, NestedSearchAnswersForEveryWayOfMentioning) {
  TempDir dir;
  write_module_suite(dir / "r");
  const fs::path base = dir / "r/Suite-main/Modules";
  Found expected{{"Suite", "Suite-main"}};
  for (int m = 0; m < 6; ++m)
    expected.emplace_back("Module" + std::to_string(m), "Suite-main/Modules/Module" + std::to_string(m));
  EXPECT_EQ(found_in(dir / "r"), expected);
  // The walk that reads the files for each candidate gives the same answers.
  const FoundFolder outer{dir / "r/Suite-main", "Suite", dir / "r/Suite-main/Suite.toc"};
  for (const char* name : {"Listed", "Slashed", "Sibling", "Tail", "Back\\Slash"})
    EXPECT_EQ(parent_loads_folder(outer, base / name), true) << name;
  EXPECT_EQ(parent_loads_folder(outer, base / "Module3"), false);
  // An unreadable .xml before any mention fails the search, as the walk does.
  write_file(dir / "r/Suite-main/Broken.xml", "");
  fs::remove(dir / "r/Suite-main/Broken.xml");
  fs::create_directory_symlink(dir / "nowhere", dir / "r/Suite-main/Broken.xml");
  EXPECT_FALSE(find_addon_folders(dir / "r"));
}

// Run under strace by the test below: one search and nothing else.
TEST(FindAddonFolders, SearchForTrace) {
  const char* root = std::getenv("TARNWICK_TRACE_TARGET");
  if (!root) GTEST_SKIP() << "only run under the trace test";
  ASSERT_TRUE(find_addon_folders(root));
}

// Each .xml file is read once for all the nested candidates of its outer
// addon, not once per candidate.
TEST(FindAddonFolders, ReadsEachXmlFileOncePerOuterAddon) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  write_module_suite(dir / "r");
  const fs::path trace = dir / "trace.txt";
  const std::string cmd = "TARNWICK_TRACE_TARGET=" + (dir / "r").string() + " strace -f -e trace=open,openat -o " +
                          trace.string() + " /proc/" + std::to_string(::getpid()) +
                          "/exe --gtest_filter=FindAddonFolders.SearchForTrace > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string text = test::read_file(trace);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "r")) {
    if (entry.path().extension() != ".xml") continue;
    ++files;
    const std::string quoted = "\"" + entry.path().string() + "\"";
    std::size_t opens = 0;
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) ++opens;
    EXPECT_EQ(opens, 1u) << entry.path();
  }
  EXPECT_EQ(files, 19u);
}

TEST(FindAddonFolders, BreadthFirstWithSkippedFolders) {
  TempDir dir;
  const fs::path root = dir / "r";
  write_file(root / "pack/Deep/Deep.toc", "");
  write_file(root / "Alpha/Alpha.toc", "");
  write_file(root / "zeta/ALPHA/alpha.toc", "");  // same name, deeper: dropped
  write_file(root / "__MACOSX/Mac/Mac.toc", "");
  write_file(root / ".git/Git/Git.toc", "");
  write_file(root / "__macosx/Lower/Lower.toc", "");
  write_file(root / "Empty/.toc", "");
  write_file(root / "Empty/readme.txt", "");
  write_file(root / "Upper/UPPER.TOC", "");
  fs::create_directories(root / "Linked");
  fs::create_directory_symlink(root / "pack/Deep", root / "Linked/Deep");  // links are not followed
  EXPECT_EQ(found_in(root), (Found{{"Alpha", "Alpha"}, {"UPPER", "Upper"}, {"Lower", "__macosx/Lower"},
                                   {"Deep", "pack/Deep"}}));
  // A .toc at the top makes the root the one folder found.
  write_file(root / "Root.toc", "");
  EXPECT_EQ(found_in(root), (Found{{"Root", "."}}));
  // Nothing at all: an empty list.
  fs::create_directories(dir / "none/a/b");
  EXPECT_EQ(found_in(dir / "none"), Found{});
}

TEST(ChooseToc, PrefersTheFolderNameThenTheGameVersionThenTheShortestStem) {
  TempDir dir;
  struct Case {
    std::string folder;
    std::vector<std::pair<std::string, std::string>> files;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"Foo", {{"Foo.toc", ""}, {"foo.toc", ""}}, "Foo"},
      {"X", {{"X_TBC.toc", "## Interface: 20400\n"}, {"X_Wrath.toc", "## Interface: 30300\n"}}, "X_Wrath"},
      {"Y", {{"Y_TBC.toc", "## Interface: 20400\n"}, {"Y_Wrath.toc", "## Interface: 40000\n"}}, "Y_TBC"},
      {"Z", {{"Ab.toc", ""}, {"Aaa.toc", ""}}, "Ab"},
      {"W", {{"b.toc", ""}, {"aa.toc", ""}}, "b"},
  };
  for (const Case& c : cases) {
    for (const auto& [name, content] : c.files) write_file(dir / c.folder / name, content);
    auto examined = examine_folder(dir / c.folder);
    ASSERT_TRUE(examined);
    auto chosen = choose_toc(dir / c.folder, examined->candidates);
    ASSERT_TRUE(chosen) << c.folder;
    EXPECT_EQ(chosen->stem, c.chosen) << c.folder;
  }
  EXPECT_FALSE(choose_toc(dir / "none", {}));
}

TEST(ListFoundAddons, GivesLocationsAndTocs) {
  TempDir dir;
  write_file(dir / "Picked/Picked.toc", "## Title: Picked\n## Interface: 30300\n");
  auto picked = list_found_addons(dir / "Picked");
  ASSERT_TRUE(picked);
  ASSERT_EQ(picked->size(), 1u);
  EXPECT_EQ((*picked)[0].location, "Picked");
  EXPECT_EQ((*picked)[0].toc.title, "Picked");

  write_file(dir / "unpacked/pack/Addon/Addon.toc", "## Title: In a pack\n");
  for (const fs::path& root : {dir / "unpacked", dir / "unpacked/"}) {
    auto packed = list_found_addons(root);
    ASSERT_TRUE(packed);
    ASSERT_EQ(packed->size(), 1u);
    EXPECT_EQ((*packed)[0].location, "pack/Addon");
    EXPECT_EQ((*packed)[0].name, "Addon");
  }

  fs::create_directories(dir / "nothing/x");
  auto nothing = list_found_addons(dir / "nothing");
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().kind, ErrorKind::NoAddon);
  auto missing = list_found_addons(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  EXPECT_EQ(missing.error().path, dir / "missing");
}

}  // namespace
}  // namespace tarnwick::core
