// The archive listing a client's patch scan starts from and the focus check
// compares: which files of Data and the locale folder are listed, under which
// names, with which times, in which order.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "core/patches/listing.h"
#include "mpq_fixtures.h"

namespace tarnwick::core::patches {
namespace {

using namespace tarnwick::mpq_test;
namespace fs = std::filesystem;

// Creates parent folders, then writes the text. Every listing case builds its files with this
// helper.
void put(const fs::path& p, std::string_view text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Sets both the access and modification times. AT_SYMLINK_NOFOLLOW means a link would itself be
// changed rather than its target.
void set_time(const fs::path& p, std::int64_t seconds, long nanos) {
  struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Returns the listed archive keys in listing order. A failed listing is recorded as a test failure
// and yields an empty list.
std::vector<std::string> paths(const fs::path& client, Locale locale = Locale::enUS) {
  auto listed = list_mpq_archives(client, locale);
  EXPECT_TRUE(listed.has_value());
  std::vector<std::string> out;
  if (listed) {
    for (const auto& a : *listed) out.push_back(a.path);
  }
  return out;
}

TEST(ArchiveListing, NamesOrderAndWhatIsLeftOut) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // relative to the client; a trailing "/" makes a folder
    std::vector<std::string> want;
  };
  // Expected results are in bytewise order: uppercase before lowercase, and "Data/enUS/" before
  // "Data/patch". Only files directly in Data and in the matching locale folder are listed, and
  // "Data" wins over "data" when both exist. A folder whose name ends in ".mpq" is not listed.
  const std::vector<Case> cases = {
      {"no Data folder", {"Wow.exe"}, {}},
      {"DATA spelled in capitals", {"DATA/patch.MPQ"}, {"DATA/patch.MPQ"}},
      {"Data and data: only Data", {"Data/patch.MPQ", "data/patch-9.MPQ"}, {"Data/patch.MPQ"}},
      {"ENUS locale folder", {"Data/ENUS/patch-enUS.MPQ"}, {"Data/ENUS/patch-enUS.MPQ"}},
      {"another locale's folder", {"Data/deDE/patch-deDE.MPQ", "Data/common.MPQ"}, {"Data/common.MPQ"}},
      {"sub-folders are not entered",
       {"Data/enUS/deeper/x.MPQ", "Data/Cache/y.MPQ", "Data/folder.mpq/"},
       {}},
      {"copies listed, other files not",
       {"Data/patch-4.MPQ", "Data/patch-4.MPQ.backup", "Data/patch-4.MPQ.disabled", "Data/patch-4.zip",
        "Data/mpq-notes.txt"},
       {"Data/mpq-notes.txt", "Data/patch-4.MPQ", "Data/patch-4.MPQ.backup", "Data/patch-4.MPQ.disabled"}},
      {"bytewise order",
       {"Data/patch-3.MPQ", "Data/enUS/patch-enUS.MPQ", "Data/Patch-4.MPQ"},
       {"Data/Patch-4.MPQ", "Data/enUS/patch-enUS.MPQ", "Data/patch-3.MPQ"}},
  };
  for (const auto& c : cases) {
    // Each case gets its own fresh client folder, so the cases can't see each other's files.
    TempDir client;
    for (const auto& f : c.files) {
      if (f.ends_with('/')) {
        fs::create_directories(client.path / f);
      } else {
        put(client.path / f);
      }
    }
    // c.what labels any failing case.
    EXPECT_EQ(paths(client.path), c.want) << c.what;
  }
}

TEST(ArchiveListing, LinksAreListedWithTheirTarget) {
  TempDir client;
  put(client / "elsewhere/patch-4.MPQ", "twelve bytes");
  put(client / "Data/common.MPQ");
  // The link is listed under its own name but with its target's size and time. "twelve bytes" is
  // 12 bytes long, which gives the 12 in the expected entry.
  fs::create_symlink(client / "elsewhere/patch-4.MPQ", client / "Data/patch-4.MPQ");
  // A broken link is left out, so only common.MPQ and the patch-4 link remain, in bytewise order.
  fs::create_symlink(client / "nowhere", client / "Data/broken.MPQ");
  set_time(client / "elsewhere/patch-4.MPQ", 1700000000, 5);
  auto listed = list_mpq_archives(client.path, Locale::enUS);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[1], (ListedArchive{"Data/patch-4.MPQ", 12, 1700000000000000005ULL}));
}

TEST(ArchiveListing, TimesAndChanges) {
  TempDir client;
  put(client / "Data/patch.MPQ");
  put(client / "Data/old.MPQ");
  // One day before 1970 is listed as a modified time of 0.
  set_time(client / "Data/old.MPQ", -86400, 0);
  set_time(client / "Data/patch.MPQ", 1600000000, 123456789);
  const auto first = list_mpq_archives(client.path, Locale::enUS);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)[0].modified, 0u);  // before 1970
  // The time counts nanoseconds: 1600000000 s plus 123456789 ns.
  EXPECT_EQ((*first)[1].modified, 1600000000123456789ULL);
  // value() throws if a listing fails, so a failed listing fails the test.
  const auto again = [&] { return list_mpq_archives(client.path, Locale::enUS).value(); };
  EXPECT_EQ(again(), *first);
  set_time(client / "Data/patch.MPQ", 1600000001, 0);
  EXPECT_NE(again(), *first);
  set_time(client / "Data/patch.MPQ", 1600000000, 123456789);
  put(client / "Data/patch.MPQ", "longer");
  // The original time is restored, so only the longer size makes this listing differ from the
  // first.
  set_time(client / "Data/patch.MPQ", 1600000000, 123456789);
  EXPECT_NE(again(), *first);
}

TEST(ArchiveListing, UnreadableFoldersFail) {
  TempDir client;
  // A missing client folder fails, and the error names the client path.
  auto missing = list_mpq_archives(client / "nope", Locale::enUS);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path, client / "nope");
  // A file where the Data folder should be gives an Io error naming that Data path.
  put(client / "Data");  // a file where the folder should be
  auto plain = list_mpq_archives(client.path, Locale::enUS);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().kind, ErrorKind::Io);
  EXPECT_EQ(plain.error().path, client / "Data");
}

}  // namespace
}  // namespace tarnwick::core::patches
