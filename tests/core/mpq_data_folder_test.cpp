// Listing a client's Data folders and reading archive times.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <algorithm>
#include <fstream>

#include "core/mpq/data_folder.h"
#include "mpq_fixtures.h"

namespace tarnwick::core::mpq {
namespace {

using namespace tarnwick::mpq_test;
namespace fs = std::filesystem;

// Checks the Data folder listing. list_named_entries finds the child folders whose name matches a
// key without regard to case, and list_folder_entries lists a folder's files one level deep,
// following links to files. Each entry's name is the parent's name joined with "/" and the
// child's, so chained calls give names like data/enUS/patch-enUS-3.MPQ. A missing folder gives an
// empty list, not an error. archive_modified reports a file's size and its modification time in
// nanoseconds.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Takes the entries by value and sorts the names unless told not to, so order-sensitive tests can
// pass false and see the listing's own order.
std::vector<std::string> names_of(std::vector<DataEntry> entries, bool sort = true) {
  std::vector<std::string> names;
  for (auto& e : entries) names.push_back(e.name);
  if (sort) std::sort(names.begin(), names.end());
  return names;
}

TEST(DataFolder, ListsAsThePatchScanCombinesIt) {
  TempDir client;
  fs::create_directories(client / "data/enUS/deeper");
  fs::create_directories(client / "data/Cache");
  touch(client / "data/common.MPQ");
  touch(client / "data/patch.MPQ");
  touch(client / "data/ENUS");  // a file named like the locale: not the locale folder
  touch(client / "data/enUS/patch-enUS-3.MPQ");
  touch(client / "data/enUS/deeper/hidden.MPQ");
  // A dangling link must be left out of the file listing.
  fs::create_symlink(client / "nowhere", client / "data/broken.MPQ");
  // A link to a file is listed under the link's own name.
  fs::create_symlink(client / "data/patch.MPQ", client / "data/linked.MPQ");

  // The key "Data" matches the folder "data"; the match is on the name, not its case.
  const auto data = list_named_entries(client.path, "", "Data");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].name, "data");
  EXPECT_EQ(data[0].path, client / "data");
  // The file ENUS is listed, but the directories enUS and Cache and the dangling link are not.
  EXPECT_EQ(names_of(list_folder_entries(data[0].path, data[0].name)),
            (std::vector<std::string>{"data/ENUS", "data/common.MPQ", "data/linked.MPQ", "data/patch.MPQ"}));
  // Only the directory enUS matches here; the file ENUS, matching in name, is skipped.
  const auto locale = list_named_entries(data[0].path, data[0].name, "enUS");
  ASSERT_EQ(locale.size(), 1u);
  EXPECT_EQ(locale[0].name, "data/enUS");
  // One level only: deeper/hidden.MPQ is not found from the locale folder.
  const auto files = list_folder_entries(locale[0].path, locale[0].name);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "data/enUS/patch-enUS-3.MPQ");
  EXPECT_EQ(files[0].path, client / "data/enUS/patch-enUS-3.MPQ");

  EXPECT_TRUE(list_named_entries(client / "missing", "", "Data").empty());
  EXPECT_TRUE(list_folder_entries(client / "missing", "x").empty());
}

TEST(DataFolder, MatchingFoldersSortByNameWhateverTheirNumber) {
  TempDir client;
  // 25 spellings of "Locale" (more than the 20 of the small sort).
  std::vector<std::string> spellings;
  // mask only takes even values, so bit 0 stays clear and every spelling begins with a lower-case
  // 'l'; of the 32 even masks, the loop stops after 25 distinct spellings.
  for (int mask = 0; mask < 64 && spellings.size() < 25; mask += 2) {
    std::string s = "locale";
    for (int i = 0; i < 6; ++i) {
      if (mask & (1 << i)) s[i] = static_cast<char>(s[i] - 'a' + 'A');
    }
    spellings.push_back(s);
    fs::create_directory(client / s);
  }
  // Shares the prefix but is longer, so it must not match.
  fs::create_directory(client / "locales");
  // An all-upper-case key must still find every spelling, each named under the prefix "p".
  const auto found = list_named_entries(client.path, "p", "LOCALE");
  auto expected = spellings;
  for (auto& s : expected) s = "p/" + s;
  std::sort(expected.begin(), expected.end());
  // Unsorted here, so the listing must already be in byte-wise name order.
  EXPECT_EQ(names_of(found, false), expected);
}

TEST(DataFolder, ArchiveTimes) {
  TempDir dir;
  const auto file = dir / "a.MPQ";
  std::ofstream(file) << "12345";
  // UTIME_OMIT keeps the access time; only the modification time is set, to 1700000000 seconds and
  // 123456789 nanoseconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const auto stamp = archive_modified(file);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 5u);
  // 1700000000 * 1000000000 + 123456789 = 1700000000123456789 nanoseconds.
  EXPECT_EQ(stamp->modified, 1700000000123456789u);

  // A modification time ten seconds before 1970 cannot be held as an unsigned count, so no stamp
  // is given.
  const timespec before_1970[2] = {{0, UTIME_OMIT}, {-10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), before_1970, 0), 0);
  EXPECT_FALSE(archive_modified(file));
  EXPECT_FALSE(archive_modified(dir / "missing.MPQ"));
}

}  // namespace
}  // namespace tarnwick::core::mpq
