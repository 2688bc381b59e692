/*
 * Tests scan_addons, remove_stale_staging and list_subfolders against real folder trees built in
 * temporary folders. The Client fixture lays out a full client: addons with and without markers,
 * odd and nested folders, links, and saved-variable files under WTF. The tests check four things:
 * the case-insensitively sorted folder list with each folder's toc, marker and changed files; the
 * saved-settings inventory keyed by lower-case name; how listing failures and unreadable parts are
 * reported; and which staging folders get removed. Checks that depend on file rights go through
 * run_unprivileged, so they also hold when the tests run as root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include "core/addons/scan.h"
#include "tests/core/addons_support.h"

namespace tarnwick::core {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Wall-clock seconds, used as the base for staging-folder ages, so every age is relative to when
// the test runs.
std::int64_t now_seconds() { return static_cast<std::int64_t>(::time(nullptr)); }

// Keeps the scan's own order, so comparing the result also checks the sort.
std::vector<std::string> names(const AddonScan& scan) {
  std::vector<std::string> out;
  for (const auto& f : scan.folders) out.push_back(f.name);
  return out;
}

// Throws instead of returning a dangling reference, so a missing folder fails the test with its
// name.
const InstalledFolder& folder(const AddonScan& scan, std::string_view name) {
  for (const auto& f : scan.folders) {
    if (f.name == name) return f;
  }
  throw std::runtime_error("no folder " + std::string(name));
}

// A client with launcher-installed, hand-installed, modified and nested
// addons, odd folders, and saved settings under accounts, realms and characters.
struct Client {
  TempDir dir;
  // The lower-case "interface/addons" below, unlike the other tests' "Interface/AddOns", shows the
  // scan finds the addons folder whatever its case.
  fs::path root = dir / "Wow";
  fs::path addons = root / "interface/addons";
  // Shared by Fancy and Fancy_Options, so both folders must report this same marker.
  Marker fancy{"github", "Fancy Bags", "https://github.com/a/fancy/archive/main.zip"};
  Marker mod{"gitlab", "Moddy", "https://gitlab.com/a/moddy/-/archive/main.zip"};

  Client() {
    // The title holds colour escapes, which the scan's toc reading must strip to "Fancy Bags".
    write_file(addons / "Fancy/Fancy.toc", "## Title: |cff00ff00Fancy|r Bags\n## Version: 1.2\n");
    write_file(addons / "Fancy/Fancy.lua", "x");
    write_file(addons / "Fancy_Options/Fancy_Options.toc", "## Dependencies: Fancy\n");
    write_file(addons / "Moddy/Moddy.toc", "## Interface: 30300\n");
    write_file(addons / "Moddy/Core.lua", "core");
    write_file(addons / "Hand/HAND.toc", "## Title: By hand\n");
    // Bundle holds only a nested addon: the scan lists Bundle without a toc and never lists
    // Bundle_A.
    write_file(addons / "Bundle/Bundle_A/Bundle_A.toc", "## Title: Nested\n");
    // A toc whose name differs only in case still counts, while Bar's Other.toc does not match its
    // folder name, so Bar gets no toc.
    write_file(addons / "Foo/foo.TOC", "## Title: Foo\n");
    write_file(addons / "Bar/Other.toc", "## Title: Other\n");
    // A folder named like a toc file is not read as one, so Dir has no toc.
    fs::create_directories(addons / "Dir/Dir.toc");
    // Empty folders are still listed; the mixed case of beta, gamma and Alpha checks that sorting
    // ignores case.
    fs::create_directories(addons / "beta");
    fs::create_directories(addons / "gamma");
    fs::create_directories(addons / "Alpha");
    write_file(addons / "\xC3\x84rger/\xC3\x84rger.toc", "## Title: Umlaut\n");
    // A folder name that is not valid UTF-8, shown under a replaced name while its raw bytes are
    // kept.
    write_file(addons / "Raw\xFF/x.lua", "x");
    // Neither the hidden folder nor the plain file appears in the scan.
    write_file(addons / ".git/HEAD", "ref");
    write_file(addons / "readme.txt", "not a folder");
    write_file(dir / "Elsewhere/Linked/Linked.toc", "## Title: Linked\n");
    // A link to a folder elsewhere is listed with its toc read, while the dangling link below is
    // left out.
    fs::create_directory_symlink(dir / "Elsewhere/Linked", addons / "Linked");
    fs::create_symlink(dir / "nowhere", addons / "Dangling");
    // The markers must be written before the edit below, so that only Moddy differs from what its
    // marker recorded.
    if (!write_addon_marker(addons / "Fancy", fancy) || !write_addon_marker(addons / "Fancy_Options", fancy) ||
        !write_addon_marker(addons / "Moddy", mod)) {
      throw std::runtime_error("marker");
    }
    // Rewritten after the marker, so Moddy reports Core.lua as changed.
    write_file(addons / "Moddy/Core.lua", "edited by the user");

    const fs::path wtf = root / "WTF";
    // Foo.lua here, FOO.lua.bak and OTHER's foo.lua all fall under the key "foo"; an empty stem,
    // .txt, .lua.old and Config.wtf are ignored.
    write_file(wtf / "ACCOUNT/NAME/SavedVariables/Foo.lua", "");
    write_file(wtf / "ACCOUNT/NAME/SavedVariables/Fancy.lua", "");
    write_file(wtf / "ACCOUNT/NAME/SavedVariables/.lua", "");
    write_file(wtf / "ACCOUNT/NAME/SavedVariables/Foo.txt", "");
    write_file(wtf / "ACCOUNT/NAME/SavedVariables/Foo.lua.old", "");
    // The upper-case extension is accepted, and "gone" is listed though no addon folder of that
    // name exists.
    write_file(wtf / "ACCOUNT/NAME/SavedVariables/Gone.LUA", "");
    write_file(wtf / "ACCOUNT/NAME/Realm/Char/SavedVariables/FOO.lua.bak", "");
    write_file(wtf / "ACCOUNT/NAME/Realm/Char/SavedVariables/\xC3\x84rger.lua", "");
    write_file(wtf / "ACCOUNT/NAME/Realm/SavedVariables/RealmLevel.lua", "");  // not read
    write_file(wtf / "ACCOUNT/OTHER/SavedVariables/foo.lua", "");
    // An account folder spelled "Account" instead of "ACCOUNT" is read as well.
    write_file(wtf / "Account/SECOND/Realm/Char/SavedVariables/Fancy.lua.bak", "");
    write_file(wtf / "Config.wtf", "");
  }
};

TEST(AddonsScan, FixtureClient) {
  Client c;
  const auto scan = scan_addons(c.root);
  ASSERT_TRUE(scan) << core_error_display(scan.error());
  EXPECT_EQ(names(*scan), (Paths{"Alpha", "Bar", "beta", "Bundle", "Dir", "Fancy", "Fancy_Options", "Foo", "gamma",
                                 "Hand", "Linked", "Moddy", "Raw\xEF\xBF\xBD", "\xC3\x84rger"}));
  EXPECT_FALSE(scan->archives);
  EXPECT_FALSE(scan->complete);

  const auto& fancy = folder(*scan, "Fancy");
  ASSERT_TRUE(fancy.toc);
  EXPECT_EQ(fancy.toc->title, "Fancy Bags");
  EXPECT_EQ(fancy.marker, c.fancy);
  // Nothing changed since Fancy's marker was written, so the list is empty.
  EXPECT_EQ(fancy.changed, Paths{});
  EXPECT_EQ(fancy.path, c.addons / "Fancy");
  EXPECT_EQ(folder(*scan, "Fancy_Options").marker, c.fancy);
  EXPECT_EQ(folder(*scan, "Moddy").marker, c.mod);
  // Changed files are given relative to the addon folder.
  EXPECT_EQ(folder(*scan, "Moddy").changed, Paths{"Core.lua"});
  EXPECT_FALSE(folder(*scan, "Hand").marker);
  EXPECT_EQ(folder(*scan, "Hand").toc->title, "By hand");
  EXPECT_EQ(folder(*scan, "Foo").toc->title, "Foo");
  EXPECT_FALSE(folder(*scan, "Bar").toc);
  EXPECT_FALSE(folder(*scan, "Dir").toc);
  EXPECT_FALSE(folder(*scan, "Bundle").toc);
  EXPECT_EQ(folder(*scan, "Linked").toc->title, "Linked");
  EXPECT_EQ(folder(*scan, "\xC3\x84rger").toc->title, "Umlaut");
  const auto& raw = folder(*scan, "Raw\xEF\xBF\xBD");
  // raw_name and path keep the original bytes, so the folder can still be opened, while name is
  // only for display.
  EXPECT_EQ(raw.raw_name, "Raw\xFF");
  EXPECT_EQ(raw.path, c.addons / "Raw\xFF");

  const fs::path wtf = c.root / "WTF";
  // Keys are lower-cased, non-ASCII letters included, and each key's paths are in byte order:
  // "ACCOUNT" before "Account", "Realm" before "SavedVariables".
  const SavedInventory expected{
      {"fancy",
       {wtf / "ACCOUNT/NAME/SavedVariables/Fancy.lua", wtf / "Account/SECOND/Realm/Char/SavedVariables/Fancy.lua.bak"}},
      {"foo",
       {wtf / "ACCOUNT/NAME/Realm/Char/SavedVariables/FOO.lua.bak", wtf / "ACCOUNT/NAME/SavedVariables/Foo.lua",
        wtf / "ACCOUNT/OTHER/SavedVariables/foo.lua"}},
      {"gone", {wtf / "ACCOUNT/NAME/SavedVariables/Gone.LUA"}},
      {"\xC3\xA4rger", {wtf / "ACCOUNT/NAME/Realm/Char/SavedVariables/\xC3\x84rger.lua"}},
  };
  EXPECT_EQ(scan->saved, expected);
}

TEST(AddonsScan, SortIsStableForNamesEqualInLowerCase) {
  TempDir dir;
  // Listing order is the file system's; only names that differ in case tie.
  fs::create_directories(dir / "Interface/AddOns/abc");
  fs::create_directories(dir / "Interface/AddOns/ABC");
  fs::create_directories(dir / "Interface/AddOns/ab");
  fs::create_directories(dir / "Interface/AddOns/\xCE\xA3");  // Σ lower-cases to σ
  fs::create_directories(dir / "Interface/AddOns/\xCF\x82x");  // ς
  const auto scan = scan_addons(dir.path());
  ASSERT_TRUE(scan);
  ASSERT_EQ(scan->folders.size(), 5u);
  EXPECT_EQ(scan->folders[0].name, "ab");
  EXPECT_EQ(addon_sort_key(scan->folders[1].name), "abc");
  EXPECT_EQ(addon_sort_key(scan->folders[2].name), "abc");
  EXPECT_EQ(scan->folders[3].name, "\xCF\x82x");
  EXPECT_EQ(scan->folders[4].name, "\xCE\xA3");
}

// A client without an addons folder still yields its saved settings, and an empty client gives an
// empty result instead of an error.
TEST(AddonsScan, WithoutAddOnsStillListsSavedSettings) {
  TempDir dir;
  write_file(dir / "WTF/Account/A/SavedVariables/Foo.lua", "");
  const auto scan = scan_addons(dir.path());
  ASSERT_TRUE(scan);
  EXPECT_TRUE(scan->folders.empty());
  EXPECT_EQ(scan->saved.size(), 1u);
  EXPECT_TRUE(scan->saved.contains("foo"));
  // No WTF at all: nothing, and no error.
  TempDir empty;
  const auto none = scan_addons(empty.path());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->folders.empty() && none->saved.empty());
}

// A file where the addons folder should be fails the scan with an Io error naming that path.
TEST(AddonsScan, ListingFailures) {
  {
    TempDir dir;
    write_file(dir / "Interface/AddOns", "a file where the folder should be");
    const auto scan = scan_addons(dir.path());
    ASSERT_FALSE(scan);
    EXPECT_EQ(scan.error().kind, ErrorKind::Io);
    EXPECT_EQ(scan.error().path, dir / "Interface/AddOns");
  }
  TempDir dir;
  write_file(dir / "Interface/AddOns/Open/Open.toc", "");
  write_file(dir / "Interface/AddOns/Locked/Locked.toc", "");
  ::chmod((dir / "Interface/AddOns/Locked").c_str(), 0);
  const int status = test::run_unprivileged([&] {
    const auto scan = scan_addons(dir.path());
    if (scan) return 1;
    return scan.error().kind == ErrorKind::Io && scan.error().path == dir / "Interface/AddOns/Locked" ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

// An unreadable toc only drops that folder's toc, and an unreadable SavedVariables folder is
// skipped, so the scan still succeeds with the rest.
TEST(AddonsScan, UnreadableTocAndSavedFoldersDegrade) {
  TempDir dir;
  write_file(dir / "Interface/AddOns/Foo/Foo.toc", "## Title: Foo\n");
  ::chmod((dir / "Interface/AddOns/Foo/Foo.toc").c_str(), 0);
  write_file(dir / "WTF/Account/A/SavedVariables/Foo.lua", "");
  write_file(dir / "WTF/Account/B/SavedVariables/Bar.lua", "");
  ::chmod((dir / "WTF/Account/B/SavedVariables").c_str(), 0);
  const int status = test::run_unprivileged([&] {
    const auto scan = scan_addons(dir.path());
    if (!scan || scan->folders.size() != 1 || scan->folders[0].toc) return 1;
    return scan->saved.size() == 1 && scan->saved.contains("foo") ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

// The scan removes directories named with the exact ".tarnwick-" prefix whose time is at least an
// hour old, in the addons folder and in the client folder; it keeps fresh ones, ones dated in the
// future, plain files and links.
TEST(AddonsScan, StaleStagingFolders) {
  TempDir dir;
  const fs::path addons = dir / "Interface/AddOns";
  const std::int64_t now = now_seconds();
  const auto staging = [&](const fs::path& p, std::int64_t age) {
    write_file(p / "inside/file.lua", "x");
    test::set_mtime(p, now - age);
  };
  staging(addons / ".tarnwick-AbC123", 3700);
  staging(addons / ".tarnwick-fresh1", 600);
  staging(addons / ".tarnwick-future", -7200);
  staging(addons / ".TARNWICK-upper1", 7200);   // the prefix is case-sensitive
  staging(dir / ".tarnwick-client", 7200);       // in the client folder itself
  write_file(addons / ".tarnwick-a-file", "x");  // a file, never removed
  test::set_mtime(addons / ".tarnwick-a-file", now - 7200);
  write_file(dir / "Target/keep.lua", "x");
  fs::create_directory_symlink(dir / "Target", addons / ".tarnwick-link01");  // a link, never followed
  test::set_mtime(addons / ".tarnwick-link01", now - 7200);

  const auto scan = scan_addons(dir.path());
  ASSERT_TRUE(scan);
  // Removed or not, no staging folder shows up among the addon folders.
  EXPECT_TRUE(scan->folders.empty());
  EXPECT_FALSE(fs::exists(addons / ".tarnwick-AbC123"));
  EXPECT_FALSE(fs::exists(dir / ".tarnwick-client"));
  EXPECT_TRUE(fs::exists(addons / ".tarnwick-fresh1"));
  EXPECT_TRUE(fs::exists(addons / ".tarnwick-future"));
  EXPECT_TRUE(fs::exists(addons / ".TARNWICK-upper1"));
  EXPECT_TRUE(fs::exists(addons / ".tarnwick-a-file"));
  EXPECT_TRUE(fs::is_symlink(addons / ".tarnwick-link01"));
  EXPECT_TRUE(fs::exists(dir / "Target/keep.lua"));

  // Exactly one hour old counts as stale.
  staging(addons / ".tarnwick-hour00", 3600);
  // Calling remove_stale_staging directly shows the one-hour limit is inclusive: 3600 seconds
  // counts as stale.
  remove_stale_staging(addons);
  EXPECT_FALSE(fs::exists(addons / ".tarnwick-hour00"));
  remove_stale_staging(dir / "missing");  // never fails
}

// A left-over staging folder holding a folder without write rights (an
// addon may ship one): removed all the same, run as an ordinary user, since
// root removes it whatever its rights. A link inside to a read-only folder
// elsewhere is removed, and what it points at keeps its rights.
TEST(AddonsScan, StaleStagingFolderWithReadOnlyFolders) {
  TempDir dir;
  const fs::path addons = dir / "Interface/AddOns";
  const fs::path staging = addons / ".tarnwick-RdOnly";
  write_file(staging / "Old/Locked/Deeper/file.lua", "x");
  write_file(dir / "Outside/keep.lua", "x");
  fs::create_directory_symlink(dir / "Outside", staging / "Old/Locked/link");
  // Each folder on the path to the file, and the link's target, is made read-only.
  for (const fs::path& p : {dir / "Outside", staging / "Old/Locked/Deeper", staging / "Old/Locked", staging / "Old"})
    ASSERT_EQ(::chmod(p.c_str(), 0555), 0);
  test::set_mtime(staging, now_seconds() - 7200);
  // Under root the unprivileged child must own the tree to change it; Outside is given too, so a
  // rights change there would show.
  test::give_to_nobody(addons);
  test::give_to_nobody(dir / "Outside");

  EXPECT_EQ(test::run_unprivileged([&] {
              remove_stale_staging(addons);
              return fs::exists(staging) ? 1 : 0;
            }),
            0);
  EXPECT_FALSE(fs::exists(staging));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "Outside").c_str(), &st), 0);
  // The target keeps mode 0555, so removing the link never touched its target.
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  EXPECT_TRUE(fs::exists(dir / "Outside/keep.lua"));
}

// Only folders and links to folders are returned; a link to a file, a dangling link and plain
// files are left out.
TEST(AddonsScan, ListSubfolders) {
  TempDir dir;
  fs::create_directories(dir / "A");
  fs::create_directories(dir / "B");
  write_file(dir / "file", "");
  fs::create_directory_symlink(dir / "A", dir / "LinkA");
  fs::create_symlink(dir / "file", dir / "LinkFile");
  fs::create_symlink(dir / "nowhere", dir / "Dangling");
  auto found = list_subfolders(dir.path());
  // The order is the file system's, so the result is sorted before comparing.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<fs::path>{dir / "A", dir / "B", dir / "LinkA"}));
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(list_subfolders(dir / "missing").empty());
}

}  // namespace
}  // namespace tarnwick::core
