/*
 * These tests cover the `.tarnwick.toml` marker that write_addon_marker puts in an addon folder.
 * The marker is TOML holding source, entry and url, plus one table per listed file with its
 * sha256, length and modification time in nanoseconds. list_folder_files supplies the files,
 * skipping dot entries and following directory links. The writer leaves no `.partial` file after a
 * success and keeps the old marker when any file cannot be read. read_addon_marker needs only the
 * three top keys, while read_written_marker also requires well-formed file records. Digests are
 * compared with the sha256sum tool, run through test::capture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "core/addons/marker.h"
#include "tests/core/addons_support.h"

namespace tarnwick::core {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// Used wherever the marker's text does not matter.
const Marker MARKER{"github", "Fancy Bags", "https://github.com/a/b/archive/main.zip"};

std::string sha256sum(const fs::path& file) {
  // sha256sum prints the hex digest followed by the file name; the first 64 characters are the
  // digest.
  return test::capture("sha256sum " + test::shell_quote(file)).substr(0, 64);
}

TEST(AddonMarker, WriterLayoutMatchesByteForByte) {
  TempDir dir;
  const fs::path addon = dir / "Foo";
  write_file(addon / "Foo.toc", "## Title: Foo\n");
  write_file(addon / "Foo.lua", "print('hi')\n");
  write_file(addon / "Libs/Lib.lua", "-- lib\n");
  write_file(addon / "LICENSE", "MIT\n");
  write_file(addon / "B.lua", "b");
  write_file(addon / "a.lua", "");
  write_file(addon / ".git/config", "x");
  write_file(addon / "Libs/.hidden", "x");
  // Each file gets a distinct time, so every modified value in the expected text traces back to
  // one call.
  test::set_mtime(addon / "Foo.toc", 1704067200, 123456789);  // 2024-01-01T00:00:00.123456789Z
  test::set_mtime(addon / "Foo.lua", 0);                      // 1970 exactly
  test::set_mtime(addon / "Libs/Lib.lua", -86400);            // before 1970
  test::set_mtime(addon / "LICENSE", 1);
  test::set_mtime(addon / "B.lua", 2);
  test::set_mtime(addon / "a.lua", 3);

  // The fields hold a quote, a backslash and a newline, so escaping is exercised.
  const Marker marker{"git\"hub", "Fancy \\ Bags\n", "https://x.y/?a=b"};
  ASSERT_TRUE(write_addon_marker(addon, marker));

  // One file's table, its digest and length as sha256sum and stat see them.
  const auto file = [&](const std::string& key, const std::string& rel, const std::string& modified) {
    // Every file table is preceded by a blank line, and its digest and length are computed
    // independently of the writer.
    return "\n[files." + key + "]\nsha256 = \"" + sha256sum(addon / rel) + "\"\nlength = " +
           std::to_string(fs::file_size(addon / rel)) + "\nmodified = " + modified + "\n";
  };
  // Keys sort by bytes, so uppercase names come before "a.lua". LICENSE stays a bare key, while
  // keys containing '.' or '/' are quoted. modified is seconds times 10^9 plus nanoseconds, so
  // B.lua at 2 s gives 2000000000, and a time before 1970 becomes 0.
  const std::string expected = std::string("source = \"git\\\"hub\"\n") +
                               "entry = \"Fancy \\\\ Bags\\n\"\n" +
                               "url = \"https://x.y/?a=b\"\n" +
                               file("\"B.lua\"", "B.lua", "2000000000") + file("\"Foo.lua\"", "Foo.lua", "0") +
                               file("\"Foo.toc\"", "Foo.toc", "1704067200123456789") +
                               file("LICENSE", "LICENSE", "1000000000") +
                               file("\"Libs/Lib.lua\"", "Libs/Lib.lua", "0") +
                               file("\"a.lua\"", "a.lua", "3000000000");
  EXPECT_EQ(test::read_file(addon / ".tarnwick.toml"), expected);
  EXPECT_FALSE(fs::exists(addon / ".tarnwick.toml.partial"));

  // The text reads back to the same values.
  const auto written = read_written_marker(addon);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->marker, marker);
  // Six files: .git/config and Libs/.hidden are skipped because dot entries are left out at any
  // depth.
  EXPECT_EQ(written->files.size(), 6u);
  EXPECT_EQ(written->files.at("Foo.toc").modified, 1704067200123456789ull);
  EXPECT_EQ(written->files.at("a.lua").sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(AddonMarker, EmptyOrDotOnlyFolderHasNoFilesTable) {
  TempDir dir;
  write_file(dir / "Foo/.hidden", "x");
  fs::create_directories(dir / "Foo/.git/objects");
  ASSERT_TRUE(write_addon_marker(dir / "Foo", MARKER));
  // With no files listed, no [files] table is written at all.
  EXPECT_EQ(test::read_file(dir / "Foo/.tarnwick.toml"),
            "source = \"github\"\nentry = \"Fancy Bags\"\nurl = \"https://github.com/a/b/archive/main.zip\"\n");
  // Writing again replaces the whole file (the marker itself is never recorded).
  ASSERT_TRUE(write_addon_marker(dir / "Foo", Marker{"s", "e", "u"}));
  EXPECT_EQ(test::read_file(dir / "Foo/.tarnwick.toml"), "source = \"s\"\nentry = \"e\"\nurl = \"u\"\n");
}

TEST(AddonMarker, ListingFollowsLinksAndEndsCycles) {
  TempDir dir;
  const fs::path addon = dir / "Foo";
  write_file(addon / "Foo.toc", "x");
  write_file(dir / "Shared/Lib.lua", "lib");
  fs::create_directory_symlink(dir / "Shared", addon / "Linked");
  // The three links build loops. Listing must still finish and reach each real file through the
  // first path that leads to it.
  fs::create_directory_symlink(addon, addon / "Loop");          // back to the folder itself
  fs::create_directory_symlink(addon / "Linked", dir / "Shared/Again");  // Shared/Again -> Shared
  fs::create_symlink(addon / "Foo.toc", addon / "Alias.toc");
  const auto files = list_folder_files(addon);
  ASSERT_TRUE(files);
  std::vector<std::string> keys;
  for (const auto& [key, full] : *files) keys.push_back(key);
  // Alias.toc, a link to a file, is listed as a file of its own. Linked/Lib.lua is reached through
  // the link, while Loop and Shared/Again are not followed again.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alias.toc", "Foo.toc", "Linked/Lib.lua"}));
  EXPECT_EQ(files->at("Linked/Lib.lua"), addon / "Linked/Lib.lua");
  ASSERT_TRUE(write_addon_marker(addon, MARKER));
  const auto written = read_written_marker(addon);
  ASSERT_TRUE(written);
  // The digest is of the linked content "lib", read through the link.
  EXPECT_EQ(written->files.at("Linked/Lib.lua").sha256, test::capture("printf lib | sha256sum").substr(0, 64));
}

TEST(AddonMarker, UnreadableEntriesFailTheWriterAndKeepTheOldMarker) {
  TempDir dir;
  const fs::path addon = dir / "Foo";
  write_file(addon / "Foo.toc", "x");
  ASSERT_TRUE(write_addon_marker(addon, MARKER));
  const std::string before = test::read_file(addon / ".tarnwick.toml");

  // A dangling link is listed as a file, and the writer then fails on it.
  fs::create_symlink(dir / "nowhere", addon / "Gone.lua");
  auto listed = list_folder_files(addon);
  ASSERT_TRUE(listed);
  // Listing does not check that the link's target exists.
  EXPECT_TRUE(listed->contains("Gone.lua"));
  auto r = write_addon_marker(addon, Marker{"other", "x", "y"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  // The error names the file that could not be read.
  EXPECT_EQ(r.error().path, addon / "Gone.lua");
  // The failed write leaves the earlier marker byte for byte.
  EXPECT_EQ(test::read_file(addon / ".tarnwick.toml"), before);
  fs::remove(addon / "Gone.lua");

  // A FIFO is never opened (opening it would block): the writer fails at once.
  ASSERT_EQ(::mkfifo((addon / "Pipe").c_str(), 0644), 0);
  r = write_addon_marker(addon, Marker{"other", "x", "y"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().path, addon / "Pipe");
  EXPECT_EQ(test::read_file(addon / ".tarnwick.toml"), before);
}

TEST(AddonMarker, UnlistableSubfolderFailsTheListing) {
  TempDir dir;
  const fs::path addon = dir / "Foo";
  write_file(addon / "Locked/x.lua", "x");
  ::chmod((addon / "Locked").c_str(), 0);
  // The check runs without privileges, because a privileged process could still read a mode-0
  // directory. Return values 1 and 2 tell which expectation failed.
  const int status = test::run_unprivileged([&] {
    auto files = list_folder_files(addon);
    if (files) return 1;
    if (files.error().kind != ErrorKind::Io || files.error().path != addon / "Locked") return 2;
    return 0;
  });
  EXPECT_EQ(status, 0);
  // A folder that does not exist cannot be listed either.
  EXPECT_FALSE(list_folder_files(dir / "Missing"));
}

TEST(AddonMarker, ReaderCases) {
  struct Case {
    std::string name;
    std::string content;
    bool marker;
    bool written;
  };
  const std::string top = "source = \"s\"\nentry = \"e\"\nurl = \"u\"\n";
  // Extra keys are ignored by both readers. A bad or missing length, a date-time modified, or a
  // non-table files or record value makes only read_written_marker fail. Missing or mistyped top
  // keys, broken TOML, invalid UTF-8 or an empty file make both fail.
  const Case cases[] = {
      {"plain", top, true, true},
      {"extra keys", top + "extra = 1\n[files.\"a.lua\"]\nsha256 = \"x\"\nlength = 1\nmodified = 2\nmore = true\n",
       true, true},
      {"record without length", top + "[files.\"a.lua\"]\nsha256 = \"x\"\nmodified = 2\n", true, false},
      {"modified as date-time", top + "[files.\"a.lua\"]\nsha256 = \"x\"\nlength = 1\nmodified = 2024-01-01T00:00:00Z\n",
       true, false},
      {"negative length", top + "[files.\"a.lua\"]\nsha256 = \"x\"\nlength = -1\nmodified = 2\n", true, false},
      {"files not a table", top + "files = 3\n", true, false},
      {"record not a table", top + "[files]\n\"a.lua\" = 1\n", true, false},
      {"lacks url", "source = \"s\"\nentry = \"e\"\n", false, false},
      {"entry is a number", "source = \"s\"\nentry = 1\nurl = \"u\"\n", false, false},
      {"not toml", "source = \n", false, false},
      {"not utf-8", "source = \"s\xFF\"\nentry = \"e\"\nurl = \"u\"\n", false, false},
      {"empty", "", false, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "Foo/.tarnwick.toml", c.content);
    const auto marker = read_addon_marker(dir / "Foo");
    EXPECT_EQ(marker.has_value(), c.marker) << c.name;
    if (marker) EXPECT_EQ(*marker, (Marker{"s", "e", "u"})) << c.name;
    EXPECT_EQ(read_written_marker(dir / "Foo").has_value(), c.written) << c.name;
  }
  TempDir dir;
  fs::create_directories(dir / "Foo");
  // A folder with no marker file gives no marker.
  EXPECT_FALSE(read_addon_marker(dir / "Foo"));
  fs::create_directories(dir / "Bar/.tarnwick.toml");
  // A directory named like the marker is not read as one.
  EXPECT_FALSE(read_addon_marker(dir / "Bar"));
}

TEST(AddonMarker, ModifiedTimes) {
  // The result is seconds times 10^9 plus nanoseconds, clamped to 0 and the largest signed 64-bit
  // value.
  EXPECT_EQ(marker_modified(0, 0), 0u);
  // -1 s plus 999999999 ns is -1 ns, which clamps to 0.
  EXPECT_EQ(marker_modified(-1, 999999999), 0u);
  EXPECT_EQ(marker_modified(0, 1), 1u);
  EXPECT_EQ(marker_modified(1704067200, 0), 1704067200000000000ull);
  // Beyond what a TOML integer holds (after the year 2262): the largest one.
  EXPECT_EQ(marker_modified(9223372036, 854775807), 9223372036854775807ull);
  // One nanosecond past the limit is clamped rather than wrapped.
  EXPECT_EQ(marker_modified(9223372036, 854775808), 9223372036854775807ull);
  // Even a huge seconds count saturates instead of overflowing the multiplication.
  EXPECT_EQ(marker_modified(std::numeric_limits<std::int64_t>::max(), 0), 9223372036854775807ull);
}

TEST(AddonMarker, FarFutureFileStillGivesAReadableMarker) {
  TempDir dir;
  write_file(dir / "Foo/Foo.toc", "x");
  test::set_mtime(dir / "Foo/Foo.toc", 15000000000);  // the year 2445
  ASSERT_TRUE(write_addon_marker(dir / "Foo", MARKER));
  const auto written = read_written_marker(dir / "Foo");
  ASSERT_TRUE(written);
  // The clamped value is still an integer TOML accepts, so the record reads back.
  EXPECT_EQ(written->files.at("Foo.toc").modified, 9223372036854775807ull);
}

}  // namespace
}  // namespace tarnwick::core
