#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/addons/changes.h"
#include "tests/core/addons_support.h"

namespace tarnwick::core {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

const Marker MARKER{"github", "Foo", "https://example.com/foo.zip"};

// An installed addon folder with a marker written over its files.
struct Installed {
  TempDir dir;
  fs::path addon = dir / "Foo";
  Installed() {
    write_file(addon / "Foo.toc", "## Title: Foo\n");
    write_file(addon / "Foo.lua", "print(1)\n");
    write_file(addon / "B.lua", "b\n");
    write_file(addon / "a.lua", "a\n");
    write_file(addon / "Libs/x.lua", "x\n");
    for (const char* f : {"Foo.toc", "Foo.lua", "B.lua", "a.lua", "Libs/x.lua"}) test::set_mtime(addon / f, 1600000000);
    if (!write_addon_marker(addon, MARKER)) throw std::runtime_error("marker");
  }
};

TEST(ChangeCheck, UntouchedFolderReportsNothing) {
  Installed f;
  EXPECT_EQ(find_changed_files(f.addon), Paths{});
}

TEST(ChangeCheck, GoneAddedAndEditedFilesInByteOrder) {
  Installed f;
  fs::remove(f.addon / "Foo.lua");
  write_file(f.addon / "New/File.lua", "new");
  write_file(f.addon / "B.lua", "B\n");  // same size, new content, new time
  write_file(f.addon / "Libs/x.lua", "changed x\n");
  write_file(f.addon / ".git/HEAD", "ref");  // dot names never count
  write_file(f.addon / ".hidden.lua", "x");
  EXPECT_EQ(find_changed_files(f.addon), (Paths{"B.lua", "Foo.lua", "Libs/x.lua", "New/File.lua"}));
}

TEST(ChangeCheck, StampsSpareReadsAndContentDecides) {
  Installed f;
  // Touched only: new time, same content: hashed and not reported.
  test::set_mtime(f.addon / "a.lua", 1700000000);
  // Content changed with size and time set back: the stamp matches, not read.
  write_file(f.addon / "B.lua", "c\n");
  test::set_mtime(f.addon / "B.lua", 1600000000);
  EXPECT_EQ(find_changed_files(f.addon), Paths{});
  // The stamps are never refreshed: a touched file is hashed again next time,
  // and a content change found then is reported.
  write_file(f.addon / "a.lua", "z\n");
  test::set_mtime(f.addon / "a.lua", 1700000000);
  EXPECT_EQ(find_changed_files(f.addon), Paths{"a.lua"});
}

TEST(ChangeCheck, CaseRenameIsGoneAndAdded) {
  Installed f;
  fs::rename(f.addon / "a.lua", f.addon / "A.lua");
  EXPECT_EQ(find_changed_files(f.addon), (Paths{"A.lua", "a.lua"}));
}

TEST(ChangeCheck, RecordsThatCantMatch) {
  Installed f;
  // Upper-case digits never match; the stamp check spares the file until its time moves.
  std::string text = test::read_file(f.addon / ".tarnwick.toml");
  const auto digest = test::capture("printf 'a\\n' | sha256sum").substr(0, 64);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  text.replace(text.find(digest), 64, upper);
  write_file(f.addon / ".tarnwick.toml", text);
  EXPECT_EQ(find_changed_files(f.addon), Paths{});
  test::set_mtime(f.addon / "a.lua", 1700000000);
  EXPECT_EQ(find_changed_files(f.addon), Paths{"a.lua"});
}

TEST(ChangeCheck, Year1970RecordsAreAlwaysHashed) {
  TempDir dir;
  write_file(dir / "Foo/Foo.toc", "x");
  test::set_mtime(dir / "Foo/Foo.toc", 0);
  ASSERT_TRUE(write_addon_marker(dir / "Foo", MARKER));
  EXPECT_EQ(find_changed_files(dir / "Foo"), Paths{});
  write_file(dir / "Foo/Foo.toc", "y");
  test::set_mtime(dir / "Foo/Foo.toc", 0);
  EXPECT_EQ(find_changed_files(dir / "Foo"), Paths{"Foo.toc"});
}

TEST(ChangeCheck, DanglingLinksAndSpecialFiles) {
  Installed f;
  fs::remove(f.addon / "a.lua");
  fs::create_symlink(f.dir / "nowhere", f.addon / "a.lua");        // recorded: changed
  fs::create_symlink(f.dir / "nowhere", f.addon / "Extra.lua");    // not recorded: added
  fs::remove(f.addon / "B.lua");
  ASSERT_EQ(::mkfifo((f.addon / "B.lua").c_str(), 0644), 0);       // never opened
  EXPECT_EQ(find_changed_files(f.addon), (Paths{"B.lua", "Extra.lua", "a.lua"}));
}

TEST(ChangeCheck, UnreadableFilesAndFolders) {
  Installed f;
  write_file(f.addon / "Foo.lua", "print(2)\n");  // same size, new time: must be read
  ::chmod((f.addon / "Foo.lua").c_str(), 0);
  EXPECT_EQ(test::run_unprivileged([&] { return find_changed_files(f.addon) == Paths{"Foo.lua"} ? 0 : 1; }), 0);
  ::chmod((f.addon / "Foo.lua").c_str(), 0644);
  // One folder that can't be listed: nothing is reported at all.
  ::chmod((f.addon / "Libs").c_str(), 0);
  EXPECT_EQ(test::run_unprivileged([&] { return find_changed_files(f.addon).empty() ? 0 : 1; }), 0);
}

TEST(ChangeCheck, MarkersWithoutValidRecords) {
  TempDir dir;
  const fs::path addon = dir / "Foo";
  write_file(addon / "Foo.toc", "x");
  // No marker.
  EXPECT_EQ(find_changed_files(addon), Paths{});
  // Damaged records: the marker still names the addon, and nothing counts as changed.
  write_file(addon / ".tarnwick.toml",
             "source = \"s\"\nentry = \"e\"\nurl = \"u\"\n[files.\"Gone.lua\"]\nsha256 = \"x\"\nmodified = 1\n");
  EXPECT_TRUE(read_addon_marker(addon));
  EXPECT_EQ(find_changed_files(addon), Paths{});
  // No records: the first check completes the marker from the folder as it is.
  write_file(addon / ".tarnwick.toml", "source = \"s\"\nentry = \"e\"\nurl = \"u\"\n");
  EXPECT_EQ(find_changed_files(addon), Paths{});
  const auto written = read_written_marker(addon);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->marker, (Marker{"s", "e", "u"}));
  ASSERT_EQ(written->files.size(), 1u);
  write_file(addon / "Foo.toc", "edited");
  EXPECT_EQ(find_changed_files(addon), Paths{"Foo.toc"});
}

TEST(ChangeCheck, DotOnlyFolderRewritesTheSameMarker) {
  TempDir dir;
  write_file(dir / "Foo/.only", "x");
  const std::string text = "source = \"s\"\nentry = \"e\"\nurl = \"u\"\n";
  write_file(dir / "Foo/.tarnwick.toml", text);
  EXPECT_EQ(find_changed_files(dir / "Foo"), Paths{});
  EXPECT_EQ(find_changed_files(dir / "Foo"), Paths{});
  EXPECT_EQ(test::read_file(dir / "Foo/.tarnwick.toml"), text);
}

}  // namespace
}  // namespace tarnwick::core
