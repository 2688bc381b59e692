/*
 * Tests the version helpers: name_game_version gives a game's name for a toc Interface number,
 * parse_version splits a version text into a prefix, numbers and a suffix, and compare_versions
 * orders two texts or gives CantTell. compare_with_offered and download_matches_installed compare
 * an installed addon's toc versions with the downloads of a catalogue Entry, turning to download
 * dates when the texts cannot be ordered. The Installed and download helpers build those inputs.
 */
#include <gtest/gtest.h>

#include "core/version.h"

namespace tarnwick::core {
namespace {

using O = VersionOrdering;

TEST(GameVersionNames, Boundaries) {
  struct Case {
    std::uint32_t interface;
    const char* name;  // nullptr: none
  };
  // Each pair sits on a range edge: 30400 to 30499 is carved out of the later WotLK patches,
  // numbers below 10000 are unknown, 130000 and above are newer, and 30300 alone has no name.
  const Case cases[] = {
      {30300, nullptr},
      {30301, "another WotLK patch"}, {30399, "another WotLK patch"}, {30500, "another WotLK patch"},
      {39999, "another WotLK patch"},
      {30000, "WotLK 3.0"}, {30099, "WotLK 3.0"}, {30100, "WotLK 3.1"}, {30199, "WotLK 3.1"},
      {30200, "WotLK 3.2"}, {30299, "WotLK 3.2"},
      {30400, "Wrath Classic"}, {30499, "Wrath Classic"},
      {0, "an unknown game version"}, {9999, "an unknown game version"},
      {10000, "Vanilla"}, {11299, "Vanilla"}, {11300, "WoW Classic"}, {11599, "WoW Classic"},
      {11600, "Vanilla"}, {15999, "Vanilla"}, {16000, "WoW Forever"}, {19999, "WoW Forever"},
      {20499, "The Burning Crusade"}, {20500, "Burning Crusade Classic"}, {20599, "Burning Crusade Classic"},
      {20600, "The Burning Crusade"},
      {40399, "Cataclysm"}, {40400, "Cataclysm Classic"}, {40499, "Cataclysm Classic"}, {40500, "Cataclysm"},
      {50499, "Mists of Pandaria"}, {50500, "Mists of Pandaria Classic"}, {50600, "Mists of Pandaria"},
      {60000, "Warlords of Draenor"}, {70300, "Legion"}, {80000, "Battle for Azeroth"}, {90200, "Shadowlands"},
      {100207, "Dragonflight"}, {110000, "The War Within"}, {120000, "Midnight"}, {129999, "Midnight"},
      {130000, "a newer game version"}, {4294967295u, "a newer game version"},
  };
  for (const auto& c : cases) {
    const auto name = name_game_version(c.interface);
    if (c.name == nullptr) EXPECT_FALSE(name) << c.interface;
    else EXPECT_EQ(name, c.name) << c.interface;
  }
}

TEST(VersionCompare, Parse) {
  // Leading letters are the prefix, numbers may be split by '.', '-' or '_' with leading zeros
  // dropped, and the suffix keeps its separator; text without digits, or with a number over 64
  // bits, gives no result.
  EXPECT_EQ(parse_version("1.2.3-beta"), (ParsedVersion{"", {1, 2, 3}, "-beta"}));
  EXPECT_EQ(parse_version("r1234"), (ParsedVersion{"r", {1234}, ""}));
  EXPECT_EQ(parse_version("1.2.b"), (ParsedVersion{"", {1, 2}, ".b"}));
  EXPECT_EQ(parse_version("2023-10-05"), (ParsedVersion{"", {2023, 10, 5}, ""}));
  EXPECT_EQ(parse_version("v2_0_1."), (ParsedVersion{"v", {2, 0, 1}, "."}));
  EXPECT_EQ(parse_version("18446744073709551615"), (ParsedVersion{"", {18446744073709551615ull}, ""}));
  EXPECT_FALSE(parse_version("18446744073709551616"));
  EXPECT_FALSE(parse_version("beta"));
  EXPECT_FALSE(parse_version(""));
}

TEST(VersionCompare, Table) {
  struct Case {
    std::string_view a, b;
    O want;
  };
  // Missing trailing zeros compare equal, a "v" prefix and surrounding blanks are ignored, and
  // suffixes compare without case, by their numbers when they share a word. Single-letter suffixes
  // compare only in the same case. Differing prefixes, unlike word suffixes, a single number
  // against a dotted version, and numbers too large all give CantTell.
  const Case cases[] = {
      {"1.2", "1.2.0", O::Equal},
      {"1.10", "v1.9", O::Newer},
      {"v1.9", "1.10", O::Older},
      {"1.2.3", "r1234", O::CantTell},
      {"1.2a", "1.2", O::CantTell},
      {"1.9", "2.0", O::Older},
      {"1.2-beta", "1.2-BETA", O::Equal},
      {"1.2-beta10", "1.2-beta2", O::Newer},
      {"1.2-beta", "1.2-rc", O::CantTell},
      {"1.2b", "1.2a", O::Newer},
      {"1.2a", "1.2b", O::Older},
      {"1.2B", "1.2a", O::CantTell},
      {"V2.1", "2.1.0", O::Equal},
      {"V.1.0", "1.1", O::Older},
      {"v.1", "1", O::Equal},
      {"  1.2 ", "1.2.0", O::Equal},
      {"ABC", "abc", O::Equal},
      {"ABC", "abd", O::CantTell},
      {"1234", "1.2", O::CantTell},     // a build number and a dotted version
      {"1235", "1234", O::Newer},
      {"r1235", "R1234", O::Newer},
      {"2023-10-05", "2023-9-30", O::Newer},
      {"123456789012345678901", "1", O::CantTell},
      {"1.2.0.0.1", "1.2", O::Newer},
      {"2.0 (beta)", "2.0 (BETA)", O::Equal},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

// An installed addon over folders with the given `.toc` versions.
struct Installed {
  std::vector<InstalledFolder> folders;
  InstalledAddon addon;
  Installed(std::initializer_list<std::pair<const char*, const char*>> versions) {
    for (const auto& [name, version] : versions) {
      InstalledFolder f;
      f.name = name;
      f.toc = Toc{};
      if (version != nullptr) f.toc->version = version;
      folders.push_back(f);
    }
    for (const auto& f : folders) addon.folders.push_back(&f);
  }
};

Download download(std::string source, std::optional<std::string> updated,
                  std::vector<std::pair<std::string, std::optional<std::string>>> folders) {
  // The fields after the source are the name "Foo", a download link, the optional date and the
  // folders.
  Download d{std::move(source), "Foo", "https://x.y/foo.zip", std::move(updated), {}};
  for (auto& [name, version] : folders) d.folders.push_back(Folder{name, version});
  return d;
}

TEST(VersionCompare, WithOffered) {
  const Installed foo{{"Foo", "1.2.0"}, {"foo_options", "v1.9"}, {"Bare", nullptr}};
  // Folder names match without case. Only differing versions are reported, so Foo (1.2.0 against
  // 1.2) is left out, along with Bare, which has no installed version, and New, which is not
  // installed.
  Entry entry{"Foo", "", {download("github", {}, {{"foo", "1.2"}, {"Foo_Options", "1.10"}, {"Bare", "1"}, {"New", "1"}})}, {}};
  EXPECT_EQ(compare_with_offered(foo.addon, entry),
            (std::vector<VersionDifference>{{"foo_options", "v1.9", "1.10", O::Newer}}));
  entry.downloads.front().folders[1].version = "1.8";
  EXPECT_EQ(compare_with_offered(foo.addon, entry).front().ordering, O::Older);
  // An Entry without downloads reports nothing.
  EXPECT_TRUE(compare_with_offered(foo.addon, Entry{}).empty());
}

TEST(VersionCompare, DatesDecideWhereTextsCant) {
  const Installed foo{{"Foo", "r1234"}};
  // The installed copy is exactly the gitlab download; the offered one is github's.
  Entry entry{"Foo", "",
              {download("gitlab", "2024-01-01", {{"Foo", "r1234"}}),
               download("github", "2024-03-01", {{"Foo", "1.2.3"}})},
              "github"};
  // The gitlab download's folder versions equal the installed ones, which makes its date the
  // installed date.
  EXPECT_TRUE(download_matches_installed(foo.addon, entry.downloads[0]));
  EXPECT_FALSE(download_matches_installed(foo.addon, entry.downloads[1]));
  // The texts give CantTell, so the installed date (2024-01-01) is set against the github download
  // named by the entry (2024-03-01): Newer.
  EXPECT_EQ(compare_with_offered(foo.addon, entry),
            (std::vector<VersionDifference>{{"Foo", "r1234", "1.2.3", O::Newer}}));
  entry.downloads[1].updated = "2023-12-31";
  EXPECT_EQ(compare_with_offered(foo.addon, entry).front().ordering, O::Older);
  // A matching download without a date, or an offered one without: no verdict.
  entry.downloads[0].updated.reset();
  EXPECT_EQ(compare_with_offered(foo.addon, entry).front().ordering, O::CantTell);
  entry.downloads[0].updated = "2024-01-01";
  entry.downloads[1].updated.reset();
  EXPECT_EQ(compare_with_offered(foo.addon, entry).front().ordering, O::CantTell);
  // Two matching downloads that disagree: no verdict.
  entry.downloads[1].updated = "2024-02-01";
  // R1234 matches r1234 without case, so two downloads now match with different dates (2024-01-01,
  // 2024-06-01), and no installed date can be chosen.
  entry.downloads.push_back(download("other", "2024-06-01", {{"Foo", "R1234"}}));
  EXPECT_EQ(compare_with_offered(foo.addon, entry).front().ordering, O::CantTell);
  // No matching download at all: no verdict either.
  const Installed other{{"Foo", "r9"}};
  EXPECT_EQ(compare_with_offered(other.addon, entry).front().ordering, O::CantTell);
}

TEST(VersionCompare, DownloadMatchesInstalled) {
  // A match needs at least one folder whose installed and offered versions both exist and compare
  // equal; each false case below has none.
  const Installed foo{{"Foo", "1.0"}, {"Foo_Config", nullptr}};
  // FOO matches without case and 1.0 equals 1.0.0, while Other, with no version, is ignored.
  EXPECT_TRUE(download_matches_installed(foo.addon, download("g", {}, {{"FOO", "1.0.0"}, {"Other", {}}})));
  EXPECT_FALSE(download_matches_installed(foo.addon, download("g", {}, {{"Foo", {}}})));  // nothing compared
  EXPECT_FALSE(download_matches_installed(foo.addon, download("g", {}, {{"Foo_Config", "1.0"}})));
  EXPECT_FALSE(download_matches_installed(foo.addon, download("g", {}, {{"Missing", "1.0"}})));
  EXPECT_FALSE(download_matches_installed(foo.addon, download("g", {}, {})));
  // An addon with no folders matches no download.
  EXPECT_FALSE(download_matches_installed(InstalledAddon{}, download("g", {}, {{"Foo", "1.0"}})));
}

}  // namespace
}  // namespace tarnwick::core
