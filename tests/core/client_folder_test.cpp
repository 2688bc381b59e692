/*
 * Tests the client-folder helpers: parsing locale codes, joining a path under a folder while
 * ignoring ASCII case, and finding locale folders, locale archives and the addons folder in
 * clients whose names are in mixed case. When nothing on disk matches, the joins fall back to the
 * plain name, and listing skips files, dangling links and repeats.
 */
#include "core/client_folder.h"

#include <gtest/gtest.h>

#include "tests/core/client_tree.h"

namespace tarnwick::core {
namespace {

using testing::ClientTree;
namespace fs = std::filesystem;

TEST(ParseLocale, AcceptsOnlyTheTwelveCodesIgnoringAsciiCase) {
  const struct {
    std::string_view text;
    std::optional<Locale> want;
  } cases[] = {
      {"enUS", Locale::enUS}, {"ENUS", Locale::enUS}, {"EnUs", Locale::enUS}, {"zhtw", Locale::zhTW},
      {"deDE", Locale::deDE}, {"xxXX", std::nullopt}, {"en-US", std::nullopt}, {"enU", std::nullopt},
      {"enUS\n", std::nullopt}, {"enUS ", std::nullopt}, {"", std::nullopt}, {"\xc3\xa9nUS", std::nullopt},
  };
  // Only the exact four characters of a known code are accepted: dashes, missing letters, trailing
  // whitespace and non-ASCII bytes are all refused.
  for (const auto& c : cases) EXPECT_EQ(parse_locale(c.text), c.want) << c.text;
  // Every code that locale_code produces parses back to the same locale.
  for (Locale l : ALL_LOCALES) EXPECT_EQ(parse_locale(locale_code(l)), l);
}

TEST(JoinIgnoringCase, FindsEntriesInAnyCaseAndKeepsTheNameOnDisk) {
  ClientTree t;
  t.folder("data/ENUS");
  t.file("WOW.EXE");
  EXPECT_EQ(join_ignoring_case(t.root(), "Data"), t / "data");
  EXPECT_EQ(join_ignoring_case(t.root(), "Wow.exe"), t / "WOW.EXE");
  // Nothing matches, or the folder is missing: the plain join.
  EXPECT_EQ(join_ignoring_case(t.root(), "WTF"), t / "WTF");
  EXPECT_EQ(join_ignoring_case(t / "missing", "Data"), t / "missing" / "Data");
  // Only ASCII letters fold.
  t.file("\xc3\x89t\xc3\xa9");
  // The file is spelled with É and the query with é; their UTF-8 bytes differ and only ASCII
  // folds, so nothing matches and the plain join comes back.
  EXPECT_EQ(join_ignoring_case(t.root(), "\xc3\xa9t\xc3\xa9"), t / "\xc3\xa9t\xc3\xa9");
}

TEST(JoinIgnoringCase, PrefersTheExactNameThenTheBytewiseSmallest) {
  ClientTree t;
  t.folder("data");
  t.folder("DATA");
  t.folder("dAta");
  EXPECT_EQ(join_ignoring_case(t.root(), "data"), t / "data");
  // With no exact "Data", the bytewise smallest candidate wins: "DATA" comes before "dAta" because
  // 'D' (0x44) is below 'd' (0x64).
  EXPECT_EQ(join_ignoring_case(t.root(), "Data"), t / "DATA");
}

TEST(ClientFolder, MixedCaseClientReadsLikeAPlainOne) {
  ClientTree t;
  t.folder("DATA/ENUS");
  t.folder("DATA/engb");
  t.folder("DATA/Cache");
  t.file("DATA/patch.MPQ");
  t.file("DATA/deDE");  // a file, not a folder
  t.folder("interface/addons");
  t.file("DATA/ENUS/LOCALE-ENUS.MPQ");
  t.folder("DATA/engb/locale-enGB.MPQ");  // a folder of the archive's name

  // Cache is not a locale and deDE is a file, so only ENUS and engb are listed, as locales in
  // canonical spelling.
  EXPECT_EQ(list_data_locales(t.root()), (std::vector<Locale>{Locale::enGB, Locale::enUS}));
  EXPECT_EQ(join_locale_data_folder(t.root(), Locale::enUS), t / "DATA/ENUS");
  // A missing locale folder joins with the canonical code under the Data folder found on disk.
  EXPECT_EQ(join_locale_data_folder(t.root(), Locale::frFR), t / "DATA/frFR");
  EXPECT_EQ(join_addons_folder(t.root()), t / "interface/addons");
  EXPECT_TRUE(has_locale_archive(t.root(), Locale::enUS));
  // enGB's archive name exists only as a folder, so it does not count as an archive.
  EXPECT_FALSE(has_locale_archive(t.root(), Locale::enGB));
  EXPECT_FALSE(has_locale_archive(t.root(), Locale::frFR));
}

TEST(ClientFolder, LocaleFoldersFollowLinksAndDropRepeats) {
  ClientTree t;
  t.folder("Data/enUS");
  t.folder("Data/ENUS");
  t.folder("elsewhere/french");
  fs::create_directory_symlink(t / "elsewhere/french", t / "Data/frFR");
  fs::create_directory_symlink(t / "gone", t / "Data/deDE");
  // enUS and ENUS name the same locale and are listed once; the frFR link is followed, while the
  // deDE link points nowhere and is skipped.
  EXPECT_EQ(list_data_locales(t.root()), (std::vector<Locale>{Locale::enUS, Locale::frFR}));

  ClientTree empty;
  EXPECT_TRUE(list_data_locales(empty.root()).empty());
  // With no addons folder on disk, the join falls back to the standard spelling.
  EXPECT_EQ(join_addons_folder(empty.root()), empty / "Interface/AddOns");
}

}  // namespace
}  // namespace tarnwick::core
