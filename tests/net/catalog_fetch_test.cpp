// The index fetch end to end: the real default addresses reach a loopback
// HTTPS server through the connect-to seam, the cache lives in a temporary
// XDG_DATA_HOME, and the application loop applies what comes back.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "src/addons/app_tasks.h"
#include "src/catalog/cache.h"
#include "src/catalog/tasks.h"
#include "tests/app/app_harness.h"
#include "tests/net/env.h"
#include "tests/app/log_capture.h"
#include "tests/net/server.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

std::string catalog_body(std::string_view name, std::string_view version = "2") {
  return fmt::format(R"({{"version": {}, "sources": [], "entries": [{{"name": "{}", "downloads": [
    {{"name": "{}", "source": "gh", "url": "https://x/a.zip", "folders": [{{"name": "{}"}}]}}]}}]}})",
                     version, name, name, name);
}
const std::string MODS_BODY =
    R"({"version": 2, "mods": [)"
    R"({"id": "hd", "name": "HD", "source": {"name": "S", "page": "https://example.org"}, "platforms": [],)"
    R"( "releases": [{"version": "1", "url": "https://example.org/hd.zip", "files": [["hd.dll", "00"]]}]},)"
    R"({"id": "mac", "name": "Mac", "source": {"name": "S", "page": "https://example.org"}, "platforms": ["macos"],)"
    R"( "releases": [{"version": "1", "url": "https://example.org/mac.zip", "files": [["mac.dll", "00"]]}]}]})";

// What the index host serves for one file, and what it was asked.
struct Served {
  int status = 200;
  std::string body;
  std::optional<std::string> etag;
  std::vector<std::optional<std::string>> if_none_match;  // per request
};

struct IndexHost {
  tests::TestServer tls;
  std::mutex mutex;
  std::map<std::string, Served> files;

  IndexHost() {
    tls.server().Get(R"((/tarnwick/tarnwick/main/index|/elsewhere)/(\w+)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      Served& served = files[req.path];
      served.if_none_match.push_back(req.has_header("If-None-Match") ? std::optional(req.get_header_value("If-None-Match"))
                                                                       : std::nullopt);
      if (served.etag && req.get_header_value("If-None-Match") == *served.etag) {
        res.status = 304;
        return;
      }
      res.status = served.status;
      if (served.etag) res.set_header("ETag", *served.etag);
      res.set_content(served.body, "application/json");
    });
    tls.start();
  }
  Served& file(const std::string& path) { return files[path]; }
};

struct CatalogFetch : ::testing::Test {
  tests::EnvGuard env;
  app_tests::Harness h;
  IndexHost host;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  fs::path cache;

  void SetUp() override {
    env.set("XDG_DATA_HOME", (h.dir.path / "data").string());
    env.unset("TARNWICK_INDEX");
    env.unset("TARNWICK_MODS");
    auto client = net::build_http_client(tests::loopback_settings(net::http_client_builder(), host.tls));
    ASSERT_TRUE(client);
    h.app.web_client = *client;
    h.app.cache_folder = catalog::index_cache_folder();
    h.app.clock = [this] { return now; };
    cache = h.dir.path / "data" / "tarnwick";
    ASSERT_EQ(h.app.cache_folder, cache);
    host.file("/tarnwick/tarnwick/main/index/wotlk.json") = Served{200, catalog_body("Bags"), "\"w-1\"", {}};
    host.file("/tarnwick/tarnwick/main/index/mods.json") = Served{200, MODS_BODY, "W/\"m 1\"", {}};
  }

  // One refresh, a while after the last, with its answers applied.
  void refresh(std::size_t answers = 2) {
    now += std::chrono::seconds(11);
    h.run(refresh_catalogs(h.app));
    EXPECT_EQ(h.pump(answers).size(), answers);
  }
  std::vector<std::optional<std::string>> asked(const std::string& path) {
    std::lock_guard lock(host.mutex);
    return host.file(path).if_none_match;
  }
  std::string cached(std::string_view file) { return tests::slurp(cache / file); }
};

}  // namespace

TEST_F(CatalogFetch, TheCacheFollowsTheIndexHostsTags) {
  refresh();
  EXPECT_EQ(cached("wotlk.json"), catalog_body("Bags"));
  EXPECT_EQ(cached("wotlk.etag"), "\"w-1\"");
  EXPECT_EQ(cached("mods.json"), MODS_BODY);
  EXPECT_EQ(cached("mods.etag"), "W/\"m 1\"");
  ASSERT_EQ(h.app.catalog.entries.size(), 1u);
  EXPECT_EQ(h.app.catalog_etag, "\"w-1\"");
  EXPECT_EQ(h.app.mods_etag, "W/\"m 1\"");
  EXPECT_EQ(h.app.download.mods.mods.size(), 2u);      // the list as read
  EXPECT_EQ(h.app.clients.mods.list.mods.size(), 1u);  // the mods for Windows
  EXPECT_FALSE(h.app.fetching);

  // Unchanged: the tags go back verbatim, a 304 touches nothing.
  const auto stamp = fs::last_write_time(cache / "wotlk.json");
  {
    tests::LogCapture log("trace");
    refresh();
    EXPECT_TRUE(log.has("The catalog is unchanged"));
    EXPECT_TRUE(log.has("The list of mods is unchanged"));
  }
  EXPECT_EQ(asked("/tarnwick/tarnwick/main/index/wotlk.json"), (std::vector<std::optional<std::string>>{std::nullopt, "\"w-1\""}));
  EXPECT_EQ(asked("/tarnwick/tarnwick/main/index/mods.json").back(), "W/\"m 1\"");
  EXPECT_EQ(fs::last_write_time(cache / "wotlk.json"), stamp);
  EXPECT_EQ(cached("wotlk.etag"), "\"w-1\"");

  // A new body without a tag replaces the copy and deletes the tag.
  host.file("/tarnwick/tarnwick/main/index/wotlk.json") = Served{200, catalog_body("Quests"), std::nullopt, {}};
  refresh();
  EXPECT_EQ(cached("wotlk.json"), catalog_body("Quests"));
  EXPECT_FALSE(fs::exists(cache / "wotlk.etag"));
  EXPECT_FALSE(h.app.catalog_etag);
  EXPECT_EQ(h.app.catalog.entries[0].name, "Quests");
  refresh();
  EXPECT_EQ(asked("/tarnwick/tarnwick/main/index/wotlk.json").back(), std::nullopt);

  // A catalog of another format version is shown as an error; the copy stays.
  host.file("/tarnwick/tarnwick/main/index/wotlk.json") = Served{200, catalog_body("Future", "3"), "\"w-3\"", {}};
  refresh();
  EXPECT_EQ(h.app.errors.back(),
            "Could not refresh the list of addons, showing the last one fetched: "
            "https://raw.githubusercontent.com/tarnwick/tarnwick/main/index/wotlk.json: the list of addons uses format version 3, which this "
            "version of the launcher does not support");
  EXPECT_EQ(cached("wotlk.json"), catalog_body("Quests"));
  EXPECT_FALSE(fs::exists(cache / "wotlk.etag"));
  EXPECT_EQ(h.app.catalog.entries[0].name, "Quests");

  // A status error names the status and the address; the list of mods only logs it.
  host.file("/tarnwick/tarnwick/main/index/wotlk.json").status = 404;
  host.file("/tarnwick/tarnwick/main/index/mods.json") = Served{500, "", std::nullopt, {}};
  refresh();
  EXPECT_EQ(h.app.errors.back(),
            "Could not refresh the list of addons, showing the last one fetched: HTTP status client error (404 Not "
            "Found) for url (https://raw.githubusercontent.com/tarnwick/tarnwick/main/index/wotlk.json)");
  EXPECT_FALSE(h.app.clients.mods.fetch_error);  // a list is held
  EXPECT_EQ(cached("mods.json"), MODS_BODY);
}

TEST_F(CatalogFetch, ARefreshWithinTenSecondsSendsNothing) {
  refresh();
  tests::LogCapture log("trace");
  now += std::chrono::milliseconds(3200);
  EXPECT_TRUE(refresh_catalogs(h.app).is_none());
  EXPECT_EQ(log.all(), std::vector<std::string>{"The catalog was fetched 3.2s ago: not again yet"});
  // While a catalog fetch runs nothing starts, however long it takes.
  now += std::chrono::seconds(11);
  h.app.fetching = true;
  EXPECT_TRUE(refresh_catalogs(h.app).is_none());
  // A mods-list fetch still under way is not started twice.
  h.app.fetching = false;
  h.app.mods_fetching = true;
  auto task = refresh_catalogs(h.app);
  EXPECT_EQ(task.action_count(), 1u);
  EXPECT_EQ(log.all().back(), "The list of mods is still being fetched: not again yet");
  h.run(std::move(task));
  h.pump(1);
  EXPECT_EQ(asked("/tarnwick/tarnwick/main/index/mods.json").size(), 1u);
  EXPECT_EQ(asked("/tarnwick/tarnwick/main/index/wotlk.json").size(), 2u);
}

TEST_F(CatalogFetch, OtherLocationsGetNoTagAndNoCache) {
  refresh();
  // Another address, with white space around it.
  host.file("/elsewhere/wotlk.json") = Served{200, catalog_body("Other"), "\"o-1\"", {}};
  env.set("TARNWICK_INDEX", " \u3000https://example.org/elsewhere/wotlk.json\n");
  refresh();
  EXPECT_EQ(asked("/elsewhere/wotlk.json"), (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(h.app.catalog.entries[0].name, "Other");
  EXPECT_EQ(cached("wotlk.json"), catalog_body("Bags"));
  EXPECT_EQ(cached("wotlk.etag"), "\"w-1\"");
  // A local file, named bare or as a file address.
  tests::spit(h.dir.path / "local.json", catalog_body("Local"));
  for (const std::string& text : {(h.dir.path / "local.json").string(), "file://" + (h.dir.path / "local.json").string()}) {
    h.app.catalog = {};
    env.set("TARNWICK_INDEX", text);
    refresh();
    ASSERT_EQ(h.app.catalog.entries.size(), 1u) << text;
    EXPECT_EQ(h.app.catalog.entries[0].name, "Local");
  }
  env.set("TARNWICK_INDEX", (h.dir.path / "missing.json").string());
  refresh();
  EXPECT_EQ(h.app.errors.back(), "Could not refresh the list of addons, showing the last one fetched: " +
                                     (h.dir.path / "missing.json").string() + ": No such file or directory");
  // Exactly the default address is the default: cached, and asked for with
  // the tag held (none since the local file's catalog replaced it).
  env.set("TARNWICK_INDEX", "https://raw.githubusercontent.com/tarnwick/tarnwick/main/index/wotlk.json");
  host.file("/tarnwick/tarnwick/main/index/wotlk.json") = Served{200, catalog_body("Again"), "\"w-2\"", {}};
  refresh();
  EXPECT_EQ(asked("/tarnwick/tarnwick/main/index/wotlk.json").back(), std::nullopt);
  EXPECT_EQ(cached("wotlk.json"), catalog_body("Again"));
  EXPECT_EQ(cached("wotlk.etag"), "\"w-2\"");
  refresh();
  EXPECT_EQ(asked("/tarnwick/tarnwick/main/index/wotlk.json").back(), "\"w-2\"");
}

TEST_F(CatalogFetch, TheStartShowsTheCachedCopyUnlessItIsUnreadable) {
  fs::create_directories(cache);
  tests::spit(cache / "wotlk.json", catalog_body("Bags"));
  tests::spit(cache / "wotlk.etag", "  \"w-1\"\n");
  tests::spit(cache / "mods.json", MODS_BODY);
  tests::spit(cache / "mods.etag", "\"m\xFF\"");  // no visible ASCII: no tag
  h.app.config.sources["bags"] = "gh";
  {
    tests::LogCapture log("trace");
    show_cached_indexes(h.app);
    EXPECT_TRUE(log.has("Showing the catalog fetched last time: 1 addon(s)"));
  }
  ASSERT_EQ(h.app.catalog.entries.size(), 1u);
  EXPECT_EQ(h.app.catalog.entries[0].picked_source, "gh");
  EXPECT_EQ(h.app.catalog_etag, "\"w-1\"");
  EXPECT_FALSE(h.app.mods_etag);
  EXPECT_EQ(h.app.clients.mods.list.mods.size(), 1u);

  // A copy of a format no longer read is logged, shown as nothing, and fetched whole.
  App fresh;
  fresh.cache_folder = cache;
  tests::spit(cache / "wotlk.json", catalog_body("Old", "1"));
  tests::LogCapture log("trace");
  show_cached_indexes(fresh);
  EXPECT_TRUE(log.has((cache / "wotlk.json").string() +
                          " is unreadable, fetching it again: the list of addons uses format version 1, which this "
                          "version of the launcher does not support"));
  EXPECT_TRUE(log.has("No catalog fetched yet"));
  EXPECT_TRUE(fresh.catalog.entries.empty());
  EXPECT_FALSE(fresh.catalog_etag);
}

TEST(CatalogCache, NoFailureLeavesTheNewBodyBesideTheOldTag) {
  tests::TempDir dir;
  const fs::path folder = dir.path / "tarnwick";
  ASSERT_FALSE(catalog::keep_cached_index(folder, "wotlk", "old", std::string("\"old\"")));
  // The old tag can't be deleted (a folder with something in it stands there):
  // the old pair stays.
  fs::remove(folder / "wotlk.etag");
  fs::create_directories(folder / "wotlk.etag" / "inside");
  auto failed = catalog::keep_cached_index(folder, "wotlk", "new", std::string("\"new\""));
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->starts_with((folder / "wotlk.json").string() + ": ")) << *failed;
  EXPECT_EQ(tests::slurp(folder / "wotlk.json"), "old");
  fs::remove_all(folder / "wotlk.etag");
  // The new tag can't be written: the new body stands without a tag.
  tests::spit(folder / "wotlk.etag", "\"old\"");
  fs::create_directories(folder / "wotlk.etag.partial" / "inside");
  failed = catalog::keep_cached_index(folder, "wotlk", "new", std::string("\"new\""));
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->starts_with((folder / "wotlk.json").string() + ": ")) << *failed;
  EXPECT_EQ(tests::slurp(folder / "wotlk.json"), "new");
  EXPECT_FALSE(fs::exists(folder / "wotlk.etag"));
  EXPECT_FALSE(fs::exists(folder / "wotlk.json.partial"));
  // The folder can't be made: nothing is written.
  tests::spit(dir.path / "file", "");
  failed = catalog::keep_cached_index(dir.path / "file" / "tarnwick", "mods", "x", std::nullopt);
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, (dir.path / "file" / "tarnwick" / "mods.json").string() + ": Not a directory");
}

TEST(CatalogCache, AStoredTagIsTrimmedAndOnlyVisibleAscii) {
  tests::TempDir dir;
  const struct {
    const char* stored;
    std::optional<std::string> tag;
  } cases[] = {{"\"a\"", "\"a\""},    {" \t\"a b\"\r\n", "\"a b\""}, {"   \n", std::nullopt},
               {"", std::nullopt},     {"\"caf\xC3\xA9\"", std::nullopt}, {"\"a\x01\"", std::nullopt},
               {"\xFF", std::nullopt}};
  for (const auto& c : cases) {
    tests::spit(dir.path / "wotlk.etag", c.stored);
    EXPECT_EQ(catalog::read_cached_etag(dir.path, "wotlk"), c.tag) << c.stored;
  }
  fs::remove(dir.path / "wotlk.etag");
  EXPECT_EQ(catalog::read_cached_etag(dir.path, "wotlk"), std::nullopt);
}
