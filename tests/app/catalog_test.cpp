// Where the indexes are read from, and how a mods list is taken into use.
#include <gtest/gtest.h>

#include "src/catalog/locate.h"
#include "src/catalog/mods_list.h"
#include "src/catalog/tasks.h"
#include "tests/app/app_harness.h"
#include "tests/net/env.h"

using namespace tarnwick;
using namespace tarnwick::catalog;

namespace {

// These helpers wrap text in each IndexLocation alternative, so the expected values in the tables
// stay short.
IndexLocation address(std::string text) { return location::Address{std::move(text)}; }
IndexLocation path(std::string text) { return location::Path{std::move(text)}; }

}  // namespace

TEST(IndexLocations, AddressesFileAddressesAndPaths) {
  const struct {
    std::string text;
    IndexLocation expected;
  } cases[] = {
      {"https://example.org/a b.json", address("https://example.org/a b.json")},
      {"http://", address("http://")},
      {"HTTPS://example.org/x.json", path("HTTPS://example.org/x.json")},
      {"file://", path("")},
      {"file:///C:/Games/wotlk.json", path("/C:/Games/wotlk.json")},
      {"file://C:\\index\\wotlk%20x.json", path("C:\\index\\wotlk%20x.json")},
      {"FILE:///tmp/x", path("FILE:///tmp/x")},
      {"/tmp/wotlk.json", path("/tmp/wotlk.json")},
      {"", path("")},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_index_location(c.text), c.expected) << c.text;
}

// The variable is unset or set through the guard for each case before locate_addons_index reads
// it.
TEST(IndexLocations, TheEnvironmentTrimmedElseTheDefault) {
  tests::EnvGuard env;
  const IndexLocation default_catalog = address("https://raw.githubusercontent.com/tarnwick/tarnwick/main/index/wotlk.json");
  const struct {
    std::optional<std::string> value;
    IndexLocation expected;
  } cases[] = {
      {std::nullopt, default_catalog},
      {"", default_catalog},
      {" \t\n\u00A0\u2003\u3000", default_catalog},  // Unicode white space only
      {"\xFFhttps://x", default_catalog},            // not UTF-8
      {"\u2028 https://x.org/c.json \u0085", address("https://x.org/c.json")},
      {" file:///srv/c.json ", path("/srv/c.json")},
      {"c.json", path("c.json")},
  };
  for (const auto& c : cases) {
    if (c.value) env.set("TARNWICK_INDEX", *c.value);
    else env.unset("TARNWICK_INDEX");
    EXPECT_EQ(locate_addons_index(), c.expected) << c.value.value_or("(unset)");
  }
  // With TARNWICK_MODS unset, the mods list falls back to its own default address.
  env.unset("TARNWICK_MODS");
  EXPECT_EQ(locate_mods_list(), address("https://raw.githubusercontent.com/tarnwick/tarnwick/main/index/mods.json"));
  // The check depends on the list named: the mods default is not the "wotlk" default, and a path
  // with the same text as the default address does not count either.
  EXPECT_TRUE(is_default_location(locate_mods_list(), "mods"));
  EXPECT_FALSE(is_default_location(locate_mods_list(), "wotlk"));
  EXPECT_FALSE(is_default_location(path("https://raw.githubusercontent.com/tarnwick/tarnwick/main/index/mods.json"), "mods"));
  // The cache folder is XDG_DATA_HOME joined with "tarnwick".
  env.set("XDG_DATA_HOME", "/data");
  EXPECT_EQ(index_cache_folder(), std::filesystem::path("/data/tarnwick"));
}

TEST(ModsListInUse, OnlyModsForWindowsStayAndEveryRunningCheckIsMarked) {
  app_tests::Harness h;
  auto& mods = h.app.clients.mods;
  // Seeds the mods client with a fetch error, a status, a conflict report and two checks, one not
  // flagged to run again, to show what applying a list resets.
  mods.fetch_error = "offline";
  mods.statuses["/games/a"] = {};
  mods.conflict_reports["/games/a"]["x"] = {};
  mods.checks = {{"/games/a", false}, {"/games/b", true}};
  Mods list;
  // The platform lists are empty, windows, linux plus windows, capitalised "Windows" and macos.
  // Only the first three are kept, so an empty list counts as any platform and the match is
  // case-sensitive.
  for (const auto& [name, platforms] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"any", {}}, {"win", {"windows"}}, {"both", {"linux", "windows"}}, {"capital", {"Windows"}}, {"mac", {"macos"}}}) {
    core::mods::Mod mod;
    mod.id = name;
    mod.name = name;
    mod.platforms = platforms;
    list.mods.push_back(mod);
  }
  EXPECT_TRUE(apply_mods_list(h.app.clients, list, std::nullopt).is_none());
  std::vector<std::string> kept;
  for (const auto& m : mods.list.mods) kept.push_back(m.name);
  EXPECT_EQ(kept, (std::vector<std::string>{"any", "win", "both"}));
  // Applying a list clears the old fetch error, statuses and conflict reports, and flags every
  // existing check to run again.
  EXPECT_FALSE(mods.fetch_error);
  EXPECT_TRUE(mods.statuses.empty());
  EXPECT_TRUE(mods.conflict_reports.empty());
  for (const auto& [folder, again] : mods.checks) EXPECT_TRUE(again) << folder;
}

TEST(ModsListInUse, AFetchErrorIsKeptOnlyWhileNoModsAreHeld) {
  app_tests::Harness h;
  // With no list held, a failed fetch stores its text as the error.
  h.send(msg::ModsFetched{index_fetch::Failed{"offline"}});
  EXPECT_EQ(h.app.clients.mods.fetch_error, "offline");
  Mods one;
  one.version = 2;
  one.mods.emplace_back().id = "hd";
  // A fetched list replaces the error and records its etag "m" on the app.
  h.send(msg::ModsFetched{index_fetch::Fetched<Mods>{one, "m"}});
  EXPECT_FALSE(h.app.clients.mods.fetch_error);
  EXPECT_EQ(h.app.mods_etag, "m");
  // Once a list is held, a later failure sets no error and keeps the held list.
  h.send(msg::ModsFetched{index_fetch::Failed{"offline again"}});
  EXPECT_FALSE(h.app.clients.mods.fetch_error);
  EXPECT_EQ(h.app.clients.mods.list.mods.size(), 1u);
}

TEST(ModsListInUse, TheReaderRefusesBadListsAndOtherVersions) {
  // A version 2 list with a mod's source, platforms and releases; each release lists its files as
  // name and value pairs.
  auto read = read_mods_list(
      R"({"version":2,"mods":[{"id":"hd","name":"HD","source":{"name":"S","page":"https://example.org"},)"
      R"("platforms":["windows"],"releases":[{"version":"1","url":"https://example.org/a.zip","files":[["a.dll","00"]]}]}]})");
  ASSERT_TRUE(read) << core::core_error_display(read.error());
  ASSERT_EQ(read->mods.size(), 1u);
  EXPECT_EQ(read->mods[0].name, "HD");
  EXPECT_EQ(read->mods[0].platforms, std::vector<std::string>{"windows"});
  // Any version other than 2 is refused with ModsVersion before the mods are read.
  auto version = read_mods_list(R"({"version": 3, "mods": []})");
  ASSERT_FALSE(version);
  EXPECT_EQ(version.error().kind, core::ErrorKind::ModsVersion);
  auto broken = read_mods_list(R"({"version": 2})");
  ASSERT_FALSE(broken);
  // A missing field is reported with the parser's own message and position inside the "invalid
  // list of mods" text.
  EXPECT_EQ(core::core_error_display(broken.error()), "invalid list of mods: missing field `mods` at line 1 column 14");
}

TEST(CatalogLog, DurationsReadAsTheLogWritesThem) {
  using namespace std::chrono;
  // Under a second the text is whole milliseconds. From a second up it is seconds, with one
  // decimal when there is a fraction (3240 ms gives "3.2s") and none for whole seconds. Under a
  // millisecond it is microseconds.
  EXPECT_EQ(duration_text(milliseconds(870)), "870ms");
  EXPECT_EQ(duration_text(milliseconds(3240)), "3.2s");
  EXPECT_EQ(duration_text(seconds(9)), "9s");
  EXPECT_EQ(duration_text(microseconds(15)), "15µs");
}
