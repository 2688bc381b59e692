/*
 * Tests reading and editing SET lines in a client's WTF/Config.wtf. It covers parsing one line,
 * picking a value across lines, finding the file in any letter case, and set_config_wtf_value.
 * That function changes only the target line, follows a symlink, creates a missing file, refuses
 * values that could add lines, and keeps every setting under concurrent writers. It also tests
 * detect_client_locale, which uses the configured locale with Data archives and folders, and
 * find_realmlist, which picks the realmlist file and host. The byte-for-byte cases compare against
 * golden files under FIXTURES.
 */
#include "core/clients/config_wtf.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/core/client_tree.h"

namespace tarnwick::core {
namespace {

using testing::ClientTree;
using testing::read_all;
namespace fs = std::filesystem;

const fs::path FIXTURES = fs::path(TARNWICK_SOURCE_DIR) / "tests/fixtures/clients/config_wtf";

// A SET line is the keyword in any case, then exactly a space (a tab right after SET is rejected),
// a key, and a value. Whitespace runs inside the value, including the escaped multi-byte one,
// collapse to single spaces. One pair of outer quotes is stripped, so `""quoted" inside""` gives
// `quoted" inside`. A missing value gives an empty one.
TEST(ParseSetLine, SplitsKeyAndValue) {
  using Pair = std::optional<std::pair<std::string, std::string>>;
  const struct {
    std::string_view line;
    Pair want;
  } cases[] = {
      {"SET realmList \"logon.example.org\"\r\n", Pair{{"realmList", "logon.example.org"}}},
      {"set locale enUS", Pair{{"locale", "enUS"}}},
      {"SET locale \"\"", Pair{{"locale", ""}}},
      {"SET locale", Pair{{"locale", ""}}},
      {"sEt  key   a \t b\xe3\x80\x80 c ", Pair{{"key", "a b c"}}},
      {"SET key \"\"quoted\" inside\"\"", Pair{{"key", "quoted\" inside"}}},
      {"SET\tlocale enUS", std::nullopt},
      {"SET ", std::nullopt},
      {"SETlocale enUS", std::nullopt},
      {"", std::nullopt},
      {"\r\n", std::nullopt},
      {"# SET locale enUS", std::nullopt},
  };
  // Non-SET input, such as blank lines and lines starting with `#`, gives no pair at all.
  for (const auto& c : cases) EXPECT_EQ(parse_set_line(c.line), c.want) << c.line;
}

// The last line with a non-empty value wins: `SET LOCALE ""` doesn't undo frFR, and key matching
// ignores case. Leading BOMs, even two, are skipped. `localeX` doesn't match `locale`, and a tab
// after SET doesn't count as a SET line.
TEST(ReadSetValue, LastNonEmptyLineWins) {
  ClientTree t;
  const struct {
    std::string bytes;
    std::optional<std::string> want;
  } cases[] = {
      {"SET locale \"frFR\"\nSET locale \"deDE\"\n", "deDE"},
      {"SET locale \"frFR\"\r\nSET LOCALE \"\"\r\n", "frFR"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFSET locale \"koKR\"", "koKR"},
      {"SET localeX \"koKR\"\nSET\tlocale \"koKR\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The same tree is reused, and the file is overwritten for each case.
    t.file("WTF/Config.wtf", c.bytes);
    EXPECT_EQ(read_config_wtf_setting(t.root(), "locale"), c.want) << c.bytes;
  }
  // A missing file gives no value rather than an error.
  EXPECT_EQ(read_set_value(t / "missing.wtf", "locale"), std::nullopt);
  t.file("wtf/config.WTF", "SET locale \"esMX\"\n");
  // WTF/Config.wtf is removed first so that the lower-case `wtf/config.WTF` is the only candidate;
  // the lookup must find it and match the key `LOCALE` in any case.
  fs::remove(t / "WTF/Config.wtf");
  fs::remove(t / "WTF");
  EXPECT_EQ(read_config_wtf_setting(t.root(), "LOCALE"), "esMX");
}

TEST(SetConfigWtfValue, KeepsTheRestOfTheFileByteForByte) {
  // Each fixture is edited and must equal its golden copy exactly. The existing `wtf` folder is
  // reused instead of a new `WTF` being made, no partial file is left, and the new value reads
  // back.
  for (const char* name : {"bom_crlf", "twice", "no_final_end", "bom_only", "tab_and_latin1"}) {
    ClientTree t;
    t.file("wtf/CONFIG.WTF", read_all(FIXTURES / (std::string(name) + ".wtf")));
    ASSERT_TRUE(set_config_wtf_value(t.root(), "locale", "enUS").has_value()) << name;
    EXPECT_EQ(read_all(t / "wtf/CONFIG.WTF"), read_all(FIXTURES / (std::string(name) + ".golden.wtf"))) << name;
    EXPECT_FALSE(fs::exists(t / "WTF")) << name;
    EXPECT_FALSE(fs::exists(t / "wtf/CONFIG.WTF.partial")) << name;
    EXPECT_EQ(read_config_wtf_setting(t.root(), "locale"), "enUS") << name;
  }
}

// The link points at a shared file. The edit lands in the target, the link stays a link, the CRLF
// endings are kept, and neither folder keeps a partial file.
TEST(SetConfigWtfValue, EditsTheFileALinkPointsAt) {
  ClientTree t;
  t.file("shared/Config.wtf", "SET locale \"deDE\"\r\nSET gxWindow \"1\"\r\n");
  fs::create_directories(t / "WTF");
  fs::create_symlink("../shared/Config.wtf", t / "WTF/Config.wtf");
  ASSERT_TRUE(set_config_wtf_value(t.root(), "locale", "enUS").has_value());
  EXPECT_TRUE(fs::is_symlink(t / "WTF/Config.wtf"));
  EXPECT_EQ(read_all(t / "shared/Config.wtf"), "SET locale \"enUS\"\r\nSET gxWindow \"1\"\r\n");
  EXPECT_EQ(read_config_wtf_setting(t.root(), "locale"), "enUS");
  EXPECT_FALSE(fs::exists(t / "shared/Config.wtf.partial"));
  EXPECT_FALSE(fs::exists(t / "WTF/Config.wtf.partial"));
}

// With no WTF folder, a new Config.wtf is made with LF endings; a second key is appended as a new
// last line.
TEST(SetConfigWtfValue, MakesAMissingFileAndFolder) {
  ClientTree t;
  ASSERT_TRUE(set_config_wtf_value(t.root(), "locale", "enUS").has_value());
  EXPECT_EQ(read_all(t / "WTF/Config.wtf"), "SET locale \"enUS\"\n");
  ASSERT_TRUE(set_config_wtf_value(t.root(), "realmList", "logon.example.org").has_value());
  EXPECT_EQ(read_all(t / "WTF/Config.wtf"), "SET locale \"enUS\"\nSET realmList \"logon.example.org\"\n");
}

TEST(SetConfigWtfValue, RefusesSettingsThatWouldAddLines) {
  ClientTree t;
  t.file("WTF/Config.wtf", "SET gxApi \"d3d9\"\n");
  // Each pair could break the line or inject another one: CR/LF, a quote, a NUL, a tab in the
  // value, and a space, newline, quote or emptiness in the key.
  const std::pair<std::string_view, std::string_view> bad[] = {
      {"realmList", "evil\r\nSET accountName \"x\""}, {"realmList", "a\"b"}, {"realmList", "a\nb"},
      {"realmList", std::string_view("a\0b", 3)},   {"realm list", "x"},     {"realm\nList", "x"},
      {"", "x"},                                   {"key\"", "x"},          {"realmList", "tab\there"},
  };
  // Every refusal is an Io error naming Config.wtf, and the file keeps its one original line.
  for (const auto& [key, value] : bad) {
    const auto r = set_config_wtf_value(t.root(), key, value);
    ASSERT_FALSE(r.has_value()) << key << " = " << value;
    EXPECT_EQ(r.error().kind, ErrorKind::Io);
    EXPECT_EQ(core_error_display(r.error()),
              (t / "WTF/Config.wtf").string() + ": a setting can't hold quotes or line breaks");
  }
  EXPECT_EQ(read_all(t / "WTF/Config.wtf"), "SET gxApi \"d3d9\"\n");
  // Non-ASCII UTF-8 in the value and an underscore and digit in the key are accepted.
  EXPECT_TRUE(set_config_wtf_value(t.root(), "SET_2", "caf\xC3\xA9 au lait").has_value());
}

// Eight threads each set their own key ten times. Every key must end at its last round, 9, so no
// writer's change is lost. The BOM and the first CRLF line must stay first, and no `\n\n` may
// appear, so repeated appends never leave blank lines.
TEST(SetConfigWtfValue, ConcurrentWritersKeepEverySetting) {
  ClientTree t;
  t.file("WTF/Config.wtf", "\xEF\xBB\xBFSET gxApi \"d3d9\"\r\n");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 10; ++round) {
        EXPECT_TRUE(set_config_wtf_value(t.root(), "key" + std::to_string(i), std::to_string(round)).has_value());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(read_config_wtf_setting(t.root(), "key" + std::to_string(i)), "9") << i;
  const std::string text = read_all(t / "WTF/Config.wtf");
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBFSET gxApi \"d3d9\"\r\n"));
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

// A `files` entry is `path=contents`, split at the first `=`; without `=` the file is made empty.
struct LocaleCase {
  const char* what;
  std::vector<std::string> files;   // relative paths of files to make
  std::vector<std::string> folders;  // relative paths of folders to make
  std::optional<Locale> want;
};

// Without a common.MPQ file, the configured locale's Data folder wins if it exists; otherwise
// another existing folder is used. With common.MPQ, `locale-<code>.MPQ` archives are searched from
// the configured locale onward, wrapping around. For example, esMX with enGB and ruRU archives
// gives ruRU, and koKR with deDE and enGB gives deDE. With no setting, the search starts at enUS.
// A folder named common.MPQ counts as no common.MPQ. Paths match in any case.
TEST(DetectClientLocale, ArchivesFirstThenFolders) {
  const LocaleCase cases[] = {
      {"no common.MPQ: the configured folder", {"WTF/Config.wtf=SET locale \"frFR\""}, {"Data/enUS", "Data/frFR"},
       Locale::frFR},
      {"no common.MPQ, configured folder missing", {"WTF/Config.wtf=SET locale \"frFR\""}, {"Data/enUS"}, Locale::enUS},
      {"archives tried from the configured locale on",
       {"wtf/config.wtf=SET locale \"esMX\"", "data/COMMON.MPQ", "data/ENGB/locale-enGB.MPQ",
        "data/RURU/LOCALE-RURU.mpq"},
       {},
       Locale::ruRU},
      {"archives wrap around the order",
       {"WTF/Config.wtf=SET locale \"koKR\"", "Data/common.MPQ", "Data/deDE/locale-deDE.MPQ",
        "Data/enGB/locale-enGB.MPQ"},
       {},
       Locale::deDE},
      {"no setting starts at enUS", {"Data/common.MPQ", "Data/deDE/locale-deDE.MPQ", "Data/zhTW/locale-zhTW.MPQ"}, {},
       Locale::zhTW},
      {"common.MPQ but no archive: the folders", {"Data/common.MPQ", "WTF/Config.wtf=SET locale \"xxXX\""},
       {"Data/esES", "Data/deDE"}, Locale::deDE},
      {"common.MPQ is a folder", {"Data/enGB/locale-enGB.MPQ"}, {"Data/common.MPQ", "Data/koKR"}, Locale::enGB},
      {"nothing at all", {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ClientTree t;
    for (const auto& f : c.files) {
      const auto eq = f.find('=');
      t.file(f.substr(0, eq), eq == std::string::npos ? std::string() : f.substr(eq + 1));
    }
    for (const auto& d : c.folders) t.folder(d);
    // An empty tree has no locale at all.
    EXPECT_EQ(detect_client_locale(t.root()), c.want) << c.what;
  }
}

// The first existing candidate file decides, and the locale folder's file comes before WTF's.
// `Data/enUS/x` exists only to make enUS detectable. With no file found, the locale folder's path
// is still reported. With no locale at all, there is no result.
TEST(FindRealmlist, FirstFileFoundDecides) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<RealmlistFacts> want;  // `file` relative to the client
  } cases[] = {
      {"the locale folder's file before WTF's",
       {{"Data/enUS/realmlist.wtf", "set realmlist logon.one.org\n"},
        {"WTF/realmlist.wtf", "set realmlist logon.two.org\n"}},
       RealmlistFacts{"Data/enUS/realmlist.wtf", "logon.one.org", false, std::nullopt, true}},
      {"WTF/data/<code>, in any case",
       {{"Data/enUS/x", ""}, {"wtf/DATA/enus/REALMLIST.WTF", "\xEF\xBB\xBFSET realmlist \"logon.three.org\"\r\n"}},
       RealmlistFacts{"wtf/DATA/enus/REALMLIST.WTF", "logon.three.org", false, std::nullopt, true}},
      {"a bare host and the host from Config.wtf",
       {{"Data/enUS/x", ""},
        {"realmlist.wtf", "logon.bare.org\n# logon.comment.org\n// logon.slash.org\nnodot\n"},
        {"WTF/Config.wtf", "SET realmlist \"logon.config.org\"\n"}},
       RealmlistFacts{"realmlist.wtf", "logon.config.org", true, "logon.bare.org", true}},
      {"the last SET line wins, empty values pass",
       {{"Data/enUS/x", ""}, {"WTF/realmlist.wtf", "SET realmlist a.org\nSET realmlist b.org\nSET realmlist \"\"\n"}},
       RealmlistFacts{"WTF/realmlist.wtf", "b.org", false, std::nullopt, true}},
      {"no file, no setting",
       {{"Data/enUS/x", ""}},
       RealmlistFacts{"Data/enUS/realmlist.wtf", std::nullopt, true, std::nullopt, false}},
      {"no locale", {{"realmlist.wtf", "set realmlist x.org\n"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    ClientTree t;
    for (const auto& [path, bytes] : c.files) t.file(path, bytes);
    auto got = find_realmlist(t.root());
    auto want = c.want;
    // Expected files are written relative to the tree and made absolute here before comparing.
    if (want) want->file = t.root() / want->file;
    EXPECT_EQ(got, want) << c.what;
  }
}

}  // namespace
}  // namespace tarnwick::core
