// Boot against temporary XDG folders, and the salvage of client folders from
// a settings file that can't be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "src/app/boot.h"
#include "src/catalog/locate.h"
#include "src/app/recovery.h"
#include "tests/app/log_capture.h"
#include "tests/support.h"

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;

// The process's folders and index variables pointed at a temporary home, and
// put back afterwards.
struct BootEnv {
  // roaming stands for the XDG config home and local for the XDG data home; saved keeps each
  // touched variable's value from before the test.
  tests::TempDir dir;
  fs::path roaming = dir.path / "config";
  fs::path local = dir.path / "data";
  std::map<std::string, std::optional<std::string>> saved;

  // Points the XDG folders and HOME into the temporary folder, and unsets the override and token
  // variables, so values from the running environment don't reach boot.
  BootEnv() {
    set("XDG_CONFIG_HOME", roaming.string());
    set("XDG_DATA_HOME", local.string());
    set("HOME", dir.path.string());
    for (const char* name : {"TARNWICK_CONFIG", "TARNWICK_INDEX", "TARNWICK_MODS", "GH_TOKEN", "GITHUB_TOKEN"}) unset(name);
  }
  // Restores each remembered variable, unsetting those that were absent at first.
  ~BootEnv() {
    for (const auto& [name, value] : saved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void remember(const std::string& name) {
    // Only the first value is remembered, so setting a name twice still restores the value from
    // before the test.
    if (saved.contains(name)) return;
    const char* v = std::getenv(name.c_str());
    saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }
  // Creates the parent folders first, since the tests write into tarnwick folders that don't exist
  // yet.
  fs::path write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    tests::spit(path, text);
    return path;
  }
};

// Settings are looked for under XDG_CONFIG_HOME/tarnwick and caches live under
// XDG_DATA_HOME/tarnwick. Boot creates the mods folder but writes no settings file.
TEST(Boot, AFirstRunOnACleanMachineAsksForAClient) {
  BootEnv env;
  tests::LogCapture log;
  auto [app, task] = boot();
  EXPECT_EQ(app.settings_path, env.roaming / "tarnwick" / "config.toml");
  EXPECT_FALSE(app.recovery);
  EXPECT_TRUE(app.errors.empty());
  EXPECT_TRUE(log.has("The settings list 0 client(s)"));
  EXPECT_TRUE(log.has("No catalog fetched yet"));
  EXPECT_TRUE(app.setup.has_value()) << "the add-a-client form opens";
  EXPECT_TRUE(app.web_client.has_value());
  EXPECT_TRUE(app.redirect_free.has_value());
  EXPECT_EQ(app.patches.cache_root, env.local / "tarnwick" / "mpq");
  EXPECT_EQ(app.clients.mods.kept_folder, env.local / "tarnwick" / "mods");
  EXPECT_TRUE(fs::is_directory(env.local / "tarnwick" / "mods"));
  EXPECT_EQ(app.download.kept_folder, env.local / "tarnwick" / "torrents");
  EXPECT_FALSE(fs::exists(env.roaming / "tarnwick" / "config.toml")) << "boot writes no settings";
}

TEST(Boot, ABrokenSettingsFileShowsTheRecoveryScreenAndStartsNothing) {
  BootEnv env;
  // The array is never closed, so the TOML can't be read. Salvage still finds "/games/wow", boot
  // keeps the default Config, and no start-up task runs.
  env.write(env.roaming / "tarnwick" / "config.toml", "installations = [\"/games/wow\"\nselected = ");
  env.write(env.local / "tarnwick" / "mods.json", "{\"version\": 3}");
  tests::LogCapture log;
  auto [app, task] = boot();
  ASSERT_TRUE(app.recovery);
  EXPECT_FALSE(app.setup) << "no start-up task ran";
  EXPECT_EQ(app.config, Config{});
  EXPECT_EQ(app.recovery->folders, std::vector<fs::path>{"/games/wow"});
  bool warned = false;
  for (const auto& line : log.all()) warned |= line.starts_with("The settings can't be read: ");
  EXPECT_TRUE(warned);
  // The cached mods list is still read: here it is refused for its version.
  bool mods_warned = false;
  for (const auto& line : log.all()) mods_warned |= line.starts_with(core::path_text(env.local / "tarnwick" / "mods.json") + " is unreadable, fetching it again: ");
  EXPECT_TRUE(mods_warned);
}

// The note is trimmed of white space and reported once, files in the update folder are removed and
// logged, and subfolders are kept. The second boot finds no note, so it reports nothing.
TEST(Boot, AFailedUpdateNoteIsToastedTrimmedOnceAndTheUpdateFolderEmptied) {
  BootEnv env;
  const fs::path update = env.local / "tarnwick" / "update";
  env.write(update / "failed.txt", "  \n the file is in use \t\n");
  env.write(update / "tarnwick-new", "bytes");
  fs::create_directories(update / "a folder");
  tests::LogCapture log("warn,tarnwick=debug");
  {
    auto [app, task] = boot();
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_EQ(app.errors.front(), "The update could not be applied: the file is in use");
  }
  EXPECT_FALSE(fs::exists(update / "failed.txt"));
  EXPECT_FALSE(fs::exists(update / "tarnwick-new"));
  EXPECT_TRUE(fs::exists(update / "a folder"));
  EXPECT_TRUE(log.has(fmt::format("Removed {}", core::path_text(update / "tarnwick-new"))));
  auto [again, task] = boot();
  EXPECT_TRUE(again.errors.empty()) << "the note is reported once";
}

// The ETag file is trimmed. A blank TARNWICK_INDEX counts as unset, and spelling out the default
// address acts the same. An all-blank ETag gives no tag, a cache that is not JSON is warned about
// and drops its tag, and a local index path ignores the cache.
TEST(Boot, TheCachedIndexesAreReadOnlyForTheDefaultAddresses) {
  const std::string VALID_CATALOG = R"({"version": 2, "sources": [], "entries": []})";
  struct Case {
    const char* name;
    std::optional<std::string> index;
    std::string cached;
    std::string etag;
    bool warned;
    std::optional<std::string> tag;
  };
  for (const Case& c : std::vector<Case>{
           {"the default address", std::nullopt, VALID_CATALOG, " \"abc\"\n", false, "\"abc\""},
           {"a blank variable is unset", std::string("  "), VALID_CATALOG, "\"abc\"", false, "\"abc\""},
           {"the default address written out", catalog::default_index_address("wotlk"),
            VALID_CATALOG, "\"abc\"", false, "\"abc\""},
           {"a white-space tag is none", std::nullopt, VALID_CATALOG, " \t\n", false, std::nullopt},
           {"no JSON: no tag either", std::nullopt, "<html>", "\"abc\"", true, std::nullopt},
           {"a local index ignores the cache", std::string("/srv/wotlk.json"), VALID_CATALOG, "\"abc\"", false,
            std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    BootEnv env;
    if (c.index) env.set("TARNWICK_INDEX", *c.index);
    const fs::path cached = env.write(env.local / "tarnwick" / "wotlk.json", c.cached);
    env.write(env.local / "tarnwick" / "wotlk.etag", c.etag);
    tests::LogCapture log;
    auto [app, task] = boot();
    EXPECT_EQ(app.catalog_etag, c.tag);
    bool warned = false;
    for (const auto& line : log.all()) warned |= line.starts_with(core::path_text(cached) + " is unreadable, fetching it again: ");
    EXPECT_EQ(warned, c.warned);
  }
}

// Only files named exactly "*.torrent" with a nonempty stem move from the config folder to the
// data folder. A name already kept keeps the kept copy and drops the former one. A leftover
// ".tarnwick-moving" copy is removed and the copy is made again.
TEST(Boot, KeptTorrentsMoveToTheLocalFolderAndTheFormerFolderGoes) {
  BootEnv env;
  const fs::path former = env.roaming / "tarnwick" / "torrents";
  const fs::path kept = env.local / "tarnwick" / "torrents";
  env.write(former / "abc.torrent", "abc");
  env.write(former / "twin.torrent", "old twin");
  env.write(kept / "twin.torrent", "kept twin");
  // A copy an earlier boot left torn is started afresh.
  env.write(kept / "torn.torrent.tarnwick-moving", "to");
  env.write(former / "torn.torrent", "torn in full");
  env.write(former / ".torrent", "no name");
  env.write(former / "abc.TORRENT", "other case");
  tests::LogCapture log;
  auto [app, task] = boot();
  EXPECT_EQ(tests::slurp(kept / "abc.torrent"), "abc");
  EXPECT_EQ(tests::slurp(kept / "twin.torrent"), "kept twin");
  EXPECT_EQ(tests::slurp(kept / "torn.torrent"), "torn in full");
  EXPECT_FALSE(fs::exists(kept / "torn.torrent.tarnwick-moving"));
  EXPECT_FALSE(fs::exists(former / "abc.torrent"));
  EXPECT_FALSE(fs::exists(former / "twin.torrent"));
  EXPECT_TRUE(fs::exists(former / ".torrent"));
  EXPECT_TRUE(fs::exists(former / "abc.TORRENT"));
  EXPECT_TRUE(log.has(fmt::format("Moved {} to the cache, {}", core::path_text(former / "twin.torrent"), core::path_text(kept))));

  // With the files that didn't match removed, the next boot finds the former folder empty and
  // removes the whole config tarnwick folder.
  fs::remove(former / ".torrent");
  fs::remove(former / "abc.TORRENT");
  auto [again, task2] = boot();
  EXPECT_FALSE(fs::exists(env.roaming / "tarnwick")) << "the emptied former folders are removed";
}

TEST(Boot, ALanguageSettingThatIsNoIdentifierStaysAsItWasRead) {
  BootEnv env;
  env.write(env.roaming / "tarnwick" / "config.toml", "installations = []\nlanguage = \"not a language!\"\n");
  auto [app, task] = boot();
  EXPECT_FALSE(app.recovery);
  EXPECT_EQ(app.config.language, "not a language!");
}

// Salvage reads the installations table when it parses, and otherwise takes every quoted absolute
// path, including UNC paths. Equal folders are kept once, even when they differ in slashes or a
// trailing slash. Relative and drive-relative paths are left out, and text that is not UTF-8 gives
// nothing. The error text loses its trailing white space.
TEST(Salvage, ClientFoldersComeFromTheTableOrFromQuotedStrings) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<fs::path> folders;
  };
  for (const Case& c : std::vector<Case>{
           {"TOML that doesn't fit: a string selected still counts", "installations = 5\nselected = \"C:\\\\WoW\"\n",
            {"C:\\WoW"}},
           {"a repeated key: every quoted absolute path",
            "installations = [\"/games/a\"]\ninstallations = [\"/games/b\"]\n[launch.'D:\\WoW']\nenv = \"X=1\"\n",
            {"/games/a", "/games/b", "D:\\WoW"}},
           {"equal folders once", "installations = [\"C:\\\\Games\\\\WoW\", 'D:\\WoW', \"C:/Games/WoW/\"]\nbroken",
            {"C:\\Games\\WoW", "D:\\WoW"}},
           {"a string cut by its line end", "x = \"C:\\Games\n\"E:\\\\WoW\" = 1\n=", {"E:\\WoW"}},
           {"relative and drive-relative paths never", "a = [\"WoW\", \"..\\\\WoW\", \"C:WoW\", \"\\\\Games\"]\n=", {}},
           {"UNC paths count", "a = \"\\\\\\\\server\\\\share\\\\WoW\"\n=", {"\\\\server\\share\\WoW"}},
           {"escapes in basic strings", "a = \"/games/t\\tab\\\"q\"\n=", {"/games/t\tab\"q"}},
           {"not UTF-8", "installations = [\"/games/a\"]\n\xff=", {}},
       }) {
    SCOPED_TRACE(c.name);
    tests::TempDir dir;
    const fs::path file = dir.path / "config.toml";
    tests::spit(file, c.text);
    const auto state = salvage_client_folders(file, core::Error::io(file, "it broke \n\t"));
    EXPECT_EQ(state.folders, c.folders);
    EXPECT_FALSE(state.retried);
    EXPECT_FALSE(state.error.ends_with(' ') || state.error.ends_with('\t') || state.error.ends_with('\n')) << state.error;
  }
}

// A file that can't be opened gives no folders but keeps its path for the recovery screen.
TEST(Salvage, AMissingFileSalvagesNothing) {
  tests::TempDir dir;
  const auto state = salvage_client_folders(dir.path / "gone.toml", core::Error::io(dir.path / "gone.toml", "gone"));
  EXPECT_TRUE(state.folders.empty());
  EXPECT_EQ(state.path, dir.path / "gone.toml");
}

}  // namespace

#include "tests/app/app_harness.h"

namespace {

using app_tests::Harness;

// The repeated key makes read_settings fail, while salvage still finds both paths.
constexpr std::string_view BROKEN = "installations = [\"/games/a\"]\ninstallations = [\"/games/b\"]\n";

// Builds the recovery state as boot would: write the broken file, read it to get the error,
// salvage from it.
void show_recovery(Harness& h) {
  tests::spit(h.app.settings_path, BROKEN);
  auto error = read_settings(h.app.settings_path);
  ASSERT_FALSE(error);
  h.app.recovery = salvage_client_folders(h.app.settings_path, error.error());
}

// ReadAgain on a file that is still broken keeps the screen and marks it retried. Once the file
// reads, the screen closes and the client opens.
TEST(Recovery, ReadAgainKeepsTheScreenUntilTheFileReadsAndThenWritesNothing) {
  Harness h;
  show_recovery(h);
  h.send(msg::Recovery{recovery_msg::ReadAgain{}});
  ASSERT_TRUE(h.app.recovery);
  EXPECT_TRUE(h.app.recovery->retried);
  EXPECT_EQ(h.app.recovery->folders, (std::vector<fs::path>{"/games/a", "/games/b"}));

  const std::string fixed = "installations = [\"/games/a\"]\n";
  tests::spit(h.app.settings_path, fixed);
  h.send(msg::Recovery{recovery_msg::ReadAgain{}});
  EXPECT_FALSE(h.app.recovery);
  EXPECT_EQ(h.app.config.installations, std::vector<fs::path>{"/games/a"});
  EXPECT_TRUE(std::holds_alternative<client_state::Opening>(h.app.client)) << "the start-up tasks run";
  // Lets the start-up tasks send messages before the file is compared, so that a write by them
  // would show.
  h.collect(2, std::chrono::milliseconds(500));
  EXPECT_EQ(tests::slurp(h.app.settings_path), fixed);
}

// Overwrite closes the screen, opens the add-a-client form and saves the defaults. The loop waits
// up to 50 × 100 ms for SettingsSaved before reading the file. Quit exits once and leaves the
// broken file as it was.
TEST(Recovery, OverwriteWritesTheDefaultsAndQuitLeavesTheFileAsItWas) {
  {
    Harness h;
    show_recovery(h);
    h.send(msg::Recovery{recovery_msg::Overwrite{}});
    EXPECT_FALSE(h.app.recovery);
    EXPECT_TRUE(h.app.setup.has_value()) << "no client: the add-a-client form";
    bool saved = false;
    for (int i = 0; i < 50 && !saved; ++i) {
      for (auto& m : h.collect(1, std::chrono::milliseconds(100))) saved |= std::holds_alternative<msg::SettingsSaved>(m);
    }
    ASSERT_TRUE(saved);
    EXPECT_EQ(tests::slurp(h.app.settings_path), "installations = []\n");
  }
  {
    Harness h;
    show_recovery(h);
    h.send(msg::Recovery{recovery_msg::Quit{}});
    EXPECT_EQ(h.exits, 1);
    EXPECT_EQ(tests::slurp(h.app.settings_path), BROKEN);
  }
}

}  // namespace
