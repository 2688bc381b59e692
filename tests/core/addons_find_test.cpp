#include <gtest/gtest.h>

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
