/*
 * Tests the addon installer on a throwaway client folder. Covered here: staging folders created
 * inside AddOns and removed when their handle goes, folder-name and location checks, installing
 * chosen folders from a staging tree with markers, and archive installs that replace older
 * versions. Repair, uninstall, deleting saved settings, and installs from a picked folder or
 * archive are covered too. Each test builds a fresh Client, whose AddOns is spelled in lower case,
 * to check that an existing spelling is reused. Rollback after a failure is shown by comparing
 * folder listings and byte-for-byte file contents from before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/addons/install.h"
#include "core/addons/marker.h"
#include "tests/core/archive_support.h"

namespace tarnwick::core {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::run;
using test::TempDir;
using test::write_file;
using Names = std::vector<std::string>;

// A client folder whose Interface/AddOns is spelled in lower case.
struct Client {
  TempDir dir;
  fs::path root = dir / "Wow";
  // Lower case on purpose: the tests expect the installer to find and reuse this folder, not make
  // Interface/AddOns beside it.
  fs::path addons = root / "interface/addons";
  Client() { fs::create_directories(addons); }

  // Sorted names in AddOns, staging folders included.
  Names listing() const {
    Names out;
    // Dot-named staging folders are listed too, so a staging or set-aside folder left behind makes
    // listing comparisons fail.
    for (const auto& e : fs::directory_iterator(addons)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Runs zip from inside folder, so archive paths are relative to it, and writes a sibling
// folder.zip. For example, src/v1 with {"Fancy-main"} gives src/v1.zip holding
// Fancy-main/Fancy.toc. Returns the archive bytes and throws if zip exits non-zero.
std::string zip_of(const fs::path& folder, const std::vector<std::string>& members) {
  const fs::path out = folder.parent_path() / (folder.filename().string() + ".zip");
  std::vector<std::string> argv{"zip", "-q", "-r", out.string()};
  argv.insert(argv.end(), members.begin(), members.end());
  if (run(argv, folder) != 0) throw std::runtime_error("zip failed");
  return read_file(out);
}

std::span<const std::uint8_t> span_of(const std::string& s) { return test::bytes_of(s); }

TEST(StagingFolder, NamedAtRandomInsideAddOnsAndRemovedWithItsHandle) {
  Client client;
  fs::path made;
  {
    // The handle lives only until the closing brace; once it is gone, the folder and the file
    // written into it must be gone as well.
    auto staging = create_staging_folder(client.root);
    ASSERT_TRUE(staging) << core_error_display(staging.error());
    made = staging->path();
    EXPECT_EQ(made.parent_path(), client.addons);  // the existing spelling is used
    // Six letters or digits follow ".tarnwick-"; the test only checks the shape, not any
    // particular name.
    EXPECT_TRUE(std::regex_match(made.filename().string(), std::regex(R"(\.tarnwick-[A-Za-z0-9]{6})")));
    write_file(made / "x/y.lua", "y");
  }
  EXPECT_FALSE(fs::exists(made));

  // AddOns is made when missing.
  TempDir bare;
  // With no Interface/AddOns at all, the folder is created with that spelling.
  auto fresh = create_staging_folder(bare / "Wow");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->path().parent_path(), bare / "Wow/Interface/AddOns");

  // Every name taken.
  fs::create_directories(client.addons / ".tarnwick-AAAAAA");
  int attempts = 0;
  // The name generator always gives back a name that already exists, so every attempt collides.
  // Creation gives up after 65536 attempts with file_exists on the AddOns path.
  auto full = create_staging_folder_in(client.addons, [&] {
    ++attempts;
    return std::string(".tarnwick-AAAAAA");
  });
  ASSERT_FALSE(full);
  EXPECT_EQ(attempts, 65536);
  EXPECT_EQ(full.error().path, client.addons);
  EXPECT_EQ(full.error().code, std::errc::file_exists);
  EXPECT_EQ(full.error().source->text, "too many temporary files exist at path \"" + client.addons.string() + "\"");
}

// A set-aside addon holding a read-only folder goes with its handle, run as
// an ordinary user (root removes it whatever its rights).
TEST(StagingFolder, RemovedWithReadOnlyFoldersInside) {
  Client client;
  const fs::path set_aside = client.addons / ".tarnwick-SetAsd";
  write_file(set_aside / "Replaced/Media/Locked/icon.blp", "x");
  // Mode 0500 takes write permission away from every level. An unprivileged process can't unlink
  // entries inside such a folder until write permission is given back.
  for (const fs::path& p : {set_aside / "Replaced/Media/Locked", set_aside / "Replaced/Media", set_aside})
    ASSERT_EQ(::chmod(p.c_str(), 0500), 0);
  // AddOns is handed to the unprivileged user, so removing set_aside from it is allowed by AddOns'
  // own rights.
  test::give_to_nobody(client.addons);
  EXPECT_EQ(test::run_unprivileged([&] {
              { const StagingFolder handle(set_aside); }
              return fs::exists(set_aside) ? 1 : 0;
            }),
            0);
  EXPECT_FALSE(fs::exists(set_aside));
}

TEST(CheckFolderName, AcceptsOnePlainName) {
  // Accepted: any single path component, even "..." or a colon that does not follow a lone leading
  // letter. Rejected: empty, "." and "..", any slash or backslash, an embedded NUL, and a leading
  // letter-colon drive prefix. The error keeps the name as its text.
  for (const std::string name : {"DBM-Core", "Foo.bar", "ab:c", "...", "Ünïcode"}) EXPECT_TRUE(check_folder_name(name)) << name;
  for (const std::string name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                 std::string("a\\b"), std::string("a/"), std::string("x\0", 2), std::string("C:x"),
                                 std::string("c:")}) {
    auto checked = check_folder_name(name);
    ASSERT_FALSE(checked) << testing::PrintToString(name);
    EXPECT_EQ(checked.error().kind, ErrorKind::InvalidName);
    EXPECT_EQ(checked.error().text, name);
  }
}

TEST(IsInsideAddons, RefusesAddOnsAndWhatLiesInIt) {
  Client client;
  fs::create_directories(client.addons / "Some/Deep");
  fs::create_directories(client.dir / "Elsewhere");
  // LinkIn lies outside AddOns but points into it, so the check must resolve links instead of
  // comparing spelled paths.
  fs::create_directory_symlink(client.addons / "Some", client.dir / "LinkIn");
  for (const fs::path& picked : {client.addons, client.addons / "Some/Deep", client.dir / "LinkIn"}) {
    auto r = is_inside_addons(client.root, picked);
    ASSERT_FALSE(r) << picked;
    EXPECT_EQ(r.error().kind, ErrorKind::InAddOns);
    EXPECT_EQ(r.error().path, picked);
  }
  // A folder elsewhere, a missing path and a root with no client all pass.
  EXPECT_TRUE(is_inside_addons(client.root, client.dir / "Elsewhere"));
  EXPECT_TRUE(is_inside_addons(client.root, client.dir / "missing"));
  EXPECT_TRUE(is_inside_addons(client.dir / "no-client", client.dir / "Elsewhere"));
}

TEST(InstallFromStaging, ChoosesMovesAndMarks) {
  Client client;
  const Marker marker{"github", "Outer", "https://example.invalid/outer.zip"};
  // Outer holds a chosen nested Inner and an unchosen nested Extra.
  const fs::path staging = client.dir / "staging";
  write_file(staging / "pack/Outer-main/Outer.toc", "## Title: Outer\n");
  write_file(staging / "pack/Outer-main/Inner/Inner.toc", "## Dependencies: Outer\n");
  write_file(staging / "pack/Outer-main/Extra/Extra.toc", "## Dependencies: Outer\n");
  write_file(staging / "pack/Other/Other.toc", "");
  // An older OUTER in another case, and a previous folder to set aside.
  write_file(client.addons / "OUTER/old.lua", "old");
  write_file(client.addons / "Gone/Gone.toc", "");

  // The arguments are client, staging tree, wanted names, marker, and folders to set aside. Names
  // match whatever their case and come back as found, so "outer" gives Outer. The older OUTER is
  // replaced, Gone is set aside and removed, and the absent Missing is not an error.
  auto installed = install_from_staging({client.root, staging, {"outer", "INNER"}, marker, {"Gone", "Missing"}});
  ASSERT_TRUE(installed) << core_error_display(installed.error());
  EXPECT_EQ(*installed, (Names{"Outer", "Inner"}));
  EXPECT_EQ(client.listing(), (Names{"Inner", "Outer"}));  // the set-aside folder is gone
  // Only its .toc and marker: neither the chosen Inner nor the unchosen Extra stays nested inside
  // Outer.
  EXPECT_EQ(test::tree_listing(client.addons / "Outer"), (std::vector<std::string>{".tarnwick.toml", "Outer.toc"}));
  EXPECT_EQ(read_addon_marker(client.addons / "Outer"), marker);
  EXPECT_EQ(read_addon_marker(client.addons / "Inner"), marker);
  // Folders not chosen stay in the staging tree.
  EXPECT_TRUE(fs::exists(staging / "pack/Other"));

  // Without a marker: installed by hand. Errors before anything moves.
  write_file(staging / "Plain/Plain.toc", "");
  // With no marker, no .tarnwick.toml is written.
  auto plain = install_from_staging({client.root, staging / "Plain", {"Plain"}, std::nullopt, {}});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(fs::exists(client.addons / "Plain/.tarnwick.toml"));

  write_file(staging / "Again/Again.toc", "");
  auto changed = install_from_staging({client.root, staging / "Again", {"Else", "More"}, std::nullopt, {}});
  ASSERT_FALSE(changed);
  // Wanted names that aren't found fail, and the message lists them comma-separated.
  EXPECT_EQ(core_error_display(changed.error()), "it has changed: it no longer holds Else, More");
  auto no_names = install_from_staging({client.root, staging / "Again", {}, std::nullopt, {}});
  ASSERT_FALSE(no_names);
  EXPECT_EQ(no_names.error().kind, ErrorKind::NoAddon);
  fs::create_directories(staging / "Nothing/x");
  auto nothing = install_from_staging({client.root, staging / "Nothing", {"x"}, std::nullopt, {}});
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().kind, ErrorKind::NoAddon);
  // A name that leaves AddOns, among the folders to set aside, fails the whole call. Again is not
  // installed either.
  auto invalid = install_from_staging({client.root, staging / "Again", {"Again"}, std::nullopt, {"Plain", "../x"}});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind, ErrorKind::InvalidName);
  EXPECT_EQ(client.listing(), (Names{"Inner", "Outer", "Plain"}));  // Plain was put back
}

// Files under a folder with their contents, for byte-for-byte comparisons.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = read_file(e.path());
  return out;
}

TEST(AddonLifecycle, InstallReplaceRepairUninstallAndUndo) {
  Client client;
  const Marker marker{"github", "Fancy", "https://example.invalid/fancy.zip"};
  const fs::path src = client.dir / "src";

  // Install from a zip, then a newer zip over it.
  write_file(src / "v1/Fancy-main/Fancy.toc", "## Version: 1\n");
  write_file(src / "v1/Fancy-main/Old.lua", "old");
  // First install with nothing to set aside; the second names Fancy, so the old folder is replaced
  // whole and Old.lua does not survive.
  auto first = install_catalog_archive(client.root, span_of(zip_of(src / "v1", {"Fancy-main"})), {"Fancy"}, marker, {});
  ASSERT_TRUE(first) << core_error_display(first.error());
  EXPECT_EQ(*first, Names{"Fancy"});
  write_file(src / "v2/Fancy-main/Fancy.toc", "## Version: 2\n");
  write_file(src / "v2/Fancy-main/New.lua", "new");
  auto second =
      install_catalog_archive(client.root, span_of(zip_of(src / "v2", {"Fancy-main"})), {"Fancy"}, marker, {"Fancy"});
  ASSERT_TRUE(second) << core_error_display(second.error());
  EXPECT_EQ(test::tree_listing(client.addons / "Fancy"),
            (std::vector<std::string>{".tarnwick.toml", "Fancy.toc", "New.lua"}));
  EXPECT_EQ(client.listing(), Names{"Fancy"});

  // A failure after the old folder was set aside (the new tree holds a FIFO,
  // which its marker can't record): the old addon is back, byte for byte.
  const auto before = contents(client.addons / "Fancy");
  const fs::path staging = client.dir / "broken";
  write_file(staging / "Fancy/Fancy.toc", "## Version: 3\n");
  write_file(staging / "Zed/Zed.toc", "");
  // The FIFO makes the install fail with Io only after the old Fancy was set aside, which tests
  // the restore path.
  ASSERT_EQ(::mkfifo((staging / "Fancy/pipe").c_str(), 0644), 0);
  auto broken = install_from_staging({client.root, staging, {"Fancy", "Zed"}, marker, {"Fancy"}});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, ErrorKind::Io);
  EXPECT_EQ(contents(client.addons / "Fancy"), before);
  EXPECT_EQ(client.listing(), Names{"Fancy"});  // Zed went back out, no set-aside folder left
  EXPECT_TRUE(fs::exists(staging / "Zed/Zed.toc"));

  // Repair a nested layout over an older Repo.
  write_file(client.addons / "Repo-main/Repo.toc", "## Title: Repo\n");
  write_file(client.addons / "Repo-main/Repo.lua", "repo");
  write_file(client.addons / "Repo-main/README.md", "readme");
  write_file(client.addons / "Repo-main/Repo_Options/Repo_Options.toc", "## Dependencies: Repo\n");
  write_file(client.addons / "repo/stale.lua", "stale");
  // Repo-main becomes Repo, its options addon moves up beside it as Repo_Options, and the older
  // lower-case repo with stale.lua is replaced. Files without a .toc, such as README.md, stay with
  // Repo.
  ASSERT_TRUE(repair_addon_folder(client.root, "Repo-main"));
  EXPECT_EQ(client.listing(), (Names{"Fancy", "Repo", "Repo_Options"}));
  EXPECT_EQ(test::tree_listing(client.addons / "Repo"), (std::vector<std::string>{"README.md", "Repo.lua", "Repo.toc"}));

  // A repair that fails part-way puts everything back: Bad's .toc names a
  // folder that can't exist, found after the options folder moved up.
  write_file(client.addons / "Bad-main/Bad\\x.toc", "");
  write_file(client.addons / "Bad-main/Repo_Options/Repo_Options.toc", "## Dependencies: Bad\\x\n");
  write_file(client.addons / "Repo_Options/mine.lua", "mine");
  // Both trees are snapshotted so the failed repair can be checked byte for byte, including the
  // user's mine.lua.
  const auto options_before = contents(client.addons / "Repo_Options");
  const auto bad_before = contents(client.addons / "Bad-main");
  auto failed = repair_addon_folder(client.root, "Bad-main");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ErrorKind::InvalidName);
  EXPECT_EQ(contents(client.addons / "Repo_Options"), options_before);
  EXPECT_EQ(contents(client.addons / "Bad-main"), bad_before);
  EXPECT_EQ(client.listing(), (Names{"Bad-main", "Fancy", "Repo", "Repo_Options"}));

  // Nothing to repair: NoAddon, the folder stays.
  write_file(client.addons / "Loose/readme.txt", "");
  auto loose = repair_addon_folder(client.root, "Loose");
  ASSERT_FALSE(loose);
  EXPECT_EQ(loose.error().kind, ErrorKind::NoAddon);
  EXPECT_TRUE(fs::exists(client.addons / "Loose/readme.txt"));

  // Uninstall, first keeping the saved settings, then not.
  const fs::path saved = client.root / "WTF/Account/A/SavedVariables";
  write_file(saved / "Fancy.lua", "x");
  write_file(saved / "Fancy.lua.bak", "x");
  const std::vector<fs::path> files{saved / "Fancy.lua", saved / "Fancy.lua.bak", saved / "Gone.lua"};
  // A name that isn't installed is skipped. With the last argument false, the listed saved files
  // are kept.
  ASSERT_TRUE(uninstall_addon(client.root, {"Fancy", "NotThere"}, files, false));
  EXPECT_FALSE(fs::exists(client.addons / "Fancy"));
  EXPECT_TRUE(fs::exists(saved / "Fancy.lua"));
  // A linked folder goes as a link; its target stays.
  write_file(client.dir / "Elsewhere/Linked/Linked.toc", "");
  fs::create_directory_symlink(client.dir / "Elsewhere/Linked", client.addons / "Linked");
  // With true, the listed saved files go; Gone.lua, already absent, is not an error.
  ASSERT_TRUE(uninstall_addon(client.root, {"Linked", "Repo"}, files, true));
  EXPECT_FALSE(fs::exists(saved / "Fancy.lua"));
  EXPECT_FALSE(fs::exists(saved / "Fancy.lua.bak"));
  EXPECT_FALSE(fs::exists(client.addons / "Linked"));
  EXPECT_TRUE(fs::exists(client.dir / "Elsewhere/Linked/Linked.toc"));
  // A name that leads out of AddOns is refused as InvalidName.
  auto invalid = uninstall_addon(client.root, {"../Wow"}, {}, false);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().kind, ErrorKind::InvalidName);
}

TEST(DeleteSavedFiles, OnlyInsideWtf) {
  Client client;
  const fs::path saved = client.root / "wtf/Account/A/SavedVariables";  // WTF in any case
  write_file(saved / "X.lua", "x");
  write_file(client.addons / "X/X.toc", "");
  for (const fs::path& outside : {client.addons / "X/X.toc", saved / "../../../../interface/addons/X/X.toc",
                                  client.dir / "other/WTF/X.lua"}) {
    auto r = delete_saved_files(client.root, {outside});
    ASSERT_FALSE(r) << outside;
    EXPECT_EQ(r.error().kind, ErrorKind::OutsideWtf);
    EXPECT_EQ(r.error().path, outside);
  }
  EXPECT_TRUE(fs::exists(client.addons / "X/X.toc"));
  // A missing file in the list is not an error.
  ASSERT_TRUE(delete_saved_files(client.root, {saved / "Gone.lua", saved / "X.lua"}));
  EXPECT_FALSE(fs::exists(saved / "X.lua"));
  EXPECT_FALSE(move_folders_into_place(client.addons, client.dir.path(), {}));
}

TEST(InstallPicked, FoldersAndArchivesFromElsewhere) {
  Client client;
  const fs::path picked = client.dir / "Downloads/Bundle";
  write_file(picked / "Main-master/Main.toc", "## Title: Main\n");
  write_file(picked / "Main-master/Sub/Sub.toc", "## Dependencies: Main\n");
  write_file(picked / "Main-master/Unwanted/Unwanted.toc", "## Dependencies: Main\n");
  write_file(picked / "Other/Other.toc", "");
  // LoopBack links Sub to itself; the search must not loop through it, and Sub's copy holds only
  // Sub.toc.
  fs::create_directory_symlink(picked / "Main-master/Sub", picked / "Main-master/Sub/LoopBack");

  auto preview = preview_picked(client.root, picked);
  ASSERT_TRUE(preview) << core_error_display(preview.error());
  // Four folders are found, nested ones included, each located relative to the picked folder.
  ASSERT_EQ(preview->size(), 4u);
  EXPECT_EQ((*preview)[0].location, "Main-master");
  EXPECT_EQ((*preview)[2].location, "Main-master/Sub");

  // Only the chosen folders are copied, and Main's copy holds neither Sub nor Unwanted.
  auto installed = install_picked(client.root, picked, {"Main", "Sub"});
  ASSERT_TRUE(installed) << core_error_display(installed.error());
  EXPECT_EQ(*installed, (Names{"Main", "Sub"}));
  EXPECT_EQ(client.listing(), (Names{"Main", "Sub"}));
  EXPECT_EQ(test::tree_listing(client.addons / "Main"), (std::vector<std::string>{"Main.toc"}));
  EXPECT_EQ(test::tree_listing(client.addons / "Sub"), (std::vector<std::string>{"Sub.toc"}));
  EXPECT_TRUE(fs::exists(picked / "Main-master/Sub/Sub.toc"));  // a copy: the picked folder stays

  // A folder already inside AddOns is refused as InAddOns.
  auto in_addons = install_picked(client.root, client.addons / "Main", {"Main"});
  ASSERT_FALSE(in_addons);
  EXPECT_EQ(in_addons.error().kind, ErrorKind::InAddOns);

  // A picked archive, and a picked file that is no archive.
  write_file(client.dir / "pack/Zipped/Zipped.toc", "## Title: Zipped\n");
  zip_of(client.dir / "pack", {"Zipped"});
  auto archive_preview = preview_picked(client.root, client.dir / "pack.zip");
  ASSERT_TRUE(archive_preview);
  EXPECT_EQ((*archive_preview)[0].toc.title, "Zipped");
  // "zipped" matches the archive's Zipped folder whatever the case.
  auto from_archive = install_picked(client.root, client.dir / "pack.zip", {"zipped"});
  ASSERT_TRUE(from_archive) << core_error_display(from_archive.error());
  EXPECT_EQ(*from_archive, Names{"Zipped"});
  write_file(client.dir / "notes.txt", "hello");
  // A file that is no archive fails as UnknownArchive; a missing file fails with an error naming
  // its path.
  auto not_archive = install_picked(client.root, client.dir / "notes.txt", {"x"});
  ASSERT_FALSE(not_archive);
  EXPECT_EQ(not_archive.error().kind, ErrorKind::UnknownArchive);
  auto missing = install_picked(client.root, client.dir / "missing.zip", {"x"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path, client.dir / "missing.zip");
  EXPECT_EQ(client.listing(), (Names{"Main", "Sub", "Zipped"}));  // no staging folder left behind
}

}  // namespace
}  // namespace tarnwick::core
