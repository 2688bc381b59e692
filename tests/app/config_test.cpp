#include "src/config.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "tests/support.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using tests::slurp;
using tests::spit;
using tests::TempDir;

namespace {

Config full_config() {
  Config c;
  c.installations = {"/games/wow", "C:\\Games\\WoW 3.3.5"};
  c.selected = "/games/wow";
  c.github_cli = true;
  c.minimize = true;
  c.language = "ca";
  c.launch["/games/wow"] = Launch{"WINEDEBUG=-all DXVK_HUD=1", "wine Wow.exe", ""};
  c.launch["C:\\Games\\WoW 3.3.5"] = Launch{};
  c.sources["Questie"] = "wowinterface";
  c.sources["Bagnon/Bagnon_Config"] = "github";
  c.torrents["/games/wow"] = ClientTorrent{"World of Warcraft 3.3.5a (enUS)",
                                           "0123456789abcdef0123456789abcdef01234567",
                                           "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567",
                                           "/games/wow",
                                           {core::Locale::enUS},
                                           false};
  c.downloads.push_back(ClientTorrent{"It's \"quoted\"", "89abcdef0123456789abcdef0123456789abcdef",
                                      "/home/me/its.torrent", "/games/new",
                                      {core::Locale::deDE, core::Locale::esES}, true});
  return c;
}

std::string read_error(std::string_view text) {
  auto r = parse_settings(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : core_error_display(r.error());
}

}  // namespace

TEST(Settings, WritesTheFixedLayoutByteForByte) {
  auto text = settings_text(full_config());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, slurp(fs::path(TARNWICK_SOURCE_DIR) / "tests/fixtures/settings/full.toml"));
}

TEST(Settings, RoundTripsAndReadsTheSameInPython) {
  TempDir dir;
  const auto path = dir.path / "sub" / "config.toml";
  ASSERT_TRUE(write_settings(path, full_config()).has_value());
  auto back = read_settings(path);
  ASSERT_TRUE(back.has_value()) << core_error_display(back.error());
  EXPECT_EQ(*back, full_config());

  // An independent reader sees the same values.
  const auto out = dir.path / "py.txt";
  const std::string cmd = "python3 -c \"import tomllib,sys; d=tomllib.load(open(sys.argv[1],'rb')); "
                          "print(d['installations'][1]); print(d['downloads'][0]['name']); "
                          "print(list(d['launch'].keys())[1]); print(d['launch'][list(d['launch'])[1]]); "
                          "print(d['sources']['Bagnon/Bagnon_Config'])\" " +
                          path.string() + " > " + out.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(slurp(out), "C:\\Games\\WoW 3.3.5\nIt's \"quoted\"\nC:\\Games\\WoW 3.3.5\n{}\ngithub\n");
}

TEST(Settings, AwkwardTextsReadBackUnchanged) {
  Config c;
  for (std::string s : {"a'b\\c", "line\nbreak", "tab\there", "quote\"and'apostrophe", "", "ünïcödé"}) {
    c.installations.push_back(fs::path("/x/" + s));
    c.launch[fs::path("/k/" + s)] = Launch{s, s, s};
    c.sources[s + "/x"] = s;
  }
  auto text = settings_text(c);
  ASSERT_TRUE(text);
  auto back = parse_settings(*text);
  ASSERT_TRUE(back) << core_error_display(back.error()) << "\n" << *text;
  EXPECT_EQ(*back, c);
}

TEST(Settings, DefaultsAndAbsentFields) {
  TempDir dir;
  // A missing file and a missing folder give the defaults and create nothing.
  EXPECT_EQ(read_settings(dir.path / "config.toml").value(), Config{});
  EXPECT_EQ(read_settings(dir.path / "nope" / "config.toml").value(), Config{});
  EXPECT_FALSE(fs::exists(dir.path / "nope"));
  EXPECT_EQ(parse_settings("").value(), Config{});
  EXPECT_EQ(parse_settings("installations = []\n").value(), Config{});
  EXPECT_EQ(settings_text(Config{}).value(), "installations = []\n");

  // Switches written as false read as off and vanish at the next save;
  // unknown keys are skipped everywhere.
  auto c = parse_settings(
      "discord = false\nfuture = 1\n[launch.'/a']\nenv = 'X=1'\nextra = true\n"
      "[torrents.'/a']\nname='n'\ninfo_hash='h'\nsource='s'\nfolder='/a'\nnew=[1]\n");
  ASSERT_TRUE(c) << core_error_display(c.error());
  EXPECT_FALSE(c->discord);
  EXPECT_EQ(settings_text(*c).value(),
            "installations = []\n\n[launch.\"/a\"]\nenv = \"X=1\"\n\n[torrents.\"/a\"]\nname = \"n\"\n"
            "info_hash = \"h\"\nsource = \"s\"\nfolder = \"/a\"\n");
}

TEST(Settings, LocalesAreReadIgnoringCaseAndWrittenCanonically) {
  auto c = parse_settings(
      "[[downloads]]\nname=''\ninfo_hash='h'\nsource='s'\nfolder='/f'\nlanguages=['ENUS','xxXX','dede','enUS']\n");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->downloads.size(), 1u);
  EXPECT_EQ(c->downloads[0].languages,
            (std::vector{core::Locale::enUS, core::Locale::deDE, core::Locale::enUS}));
  EXPECT_NE(settings_text(*c)->find("languages = [\n    \"enUS\",\n    \"deDE\",\n    \"enUS\",\n]\n"),
            std::string::npos);
}

TEST(Settings, AnySpellingOfTheTablesReadsTheSame) {
  auto a = parse_settings("launch = { '/g' = { command = \"run\" } }\n");
  auto b = parse_settings("launch.\"/g\".command = 'run'\n");
  // TOML 1.1: newlines and a trailing comma inside an inline table.
  auto c = parse_settings("launch = {\n  '/g' = { command = \"\"\"run\"\"\" },\n}\n");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(c) << core_error_display(c.error());
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, *c);
  EXPECT_EQ(a->launch.begin()->second.command, "run");
}

TEST(Settings, MappingErrorTexts) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[[downloads]]\ninfo_hash='h'\nsource='s'\nfolder='/f'\n", "missing field `name`"},
      {"[torrents.'/x']\nname='n'\nsource='s'\nfolder='/f'\n", "missing field `info_hash`"},
      {"installations = '/x'\n", "invalid type: string \"/x\", expected a sequence"},
      {"installations = [1]\n", "invalid type: integer `1`, expected path string"},
      {"selected = true\n", "invalid type: boolean `true`, expected path string"},
      {"github_cli = 'yes'\n", "invalid type: string \"yes\", expected a boolean"},
      {"language = 5\n", "invalid type: integer `5`, expected a string"},
      {"launch = 1\n", "invalid type: integer `1`, expected a map"},
      {"sources = []\n", "invalid type: sequence, expected a map"},
      {"launch.'/x' = 'y'\n", "invalid type: string \"y\", expected struct Launch"},
      {"torrents.'/x' = 2.5\n", "invalid type: floating point `2.5`, expected struct ClientTorrent"},
      {"[launch.'/x']\nenv = []\n", "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    const auto text = read_error(c.text);
    EXPECT_TRUE(text.starts_with("invalid config file: ")) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_NE(text.find(" at line "), std::string::npos) << text;
  }
  EXPECT_NE(read_error("installations = [\n").find("invalid config file: "), std::string::npos);
}

TEST(Settings, UnreadableFilesGiveIo) {
  TempDir dir;
  const auto path = dir.path / "config.toml";
  spit(path, "language = \"\xff\"\n");
  auto r = read_settings(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, core::ErrorKind::Io);
  EXPECT_EQ(core_error_display(r.error()), path.string() + ": stream did not contain valid UTF-8");

  fs::create_directory(dir.path / "folder.toml");
  auto d = read_settings(dir.path / "folder.toml");
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().kind, core::ErrorKind::Io);
}

TEST(Settings, WriteFailuresAndTheTemporaryName) {
  EXPECT_EQ(settings_temp_path("/a/config.toml"), fs::path("/a/config.toml.partial"));
  EXPECT_EQ(settings_temp_path("/a/settings.ini"), fs::path("/a/settings.toml.partial"));
  EXPECT_EQ(settings_temp_path("/a/settings"), fs::path("/a/settings.toml.partial"));

  TempDir dir;
  const auto path = dir.path / "settings.conf";
  Config good;
  good.installations = {"/ok"};
  ASSERT_TRUE(write_settings(path, good));
  EXPECT_FALSE(fs::exists(dir.path / "settings.toml.partial"));

  Config bad;
  bad.installations = {fs::path("/bad\xff")};
  auto r = write_settings(path, bad);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, core::ErrorKind::ConfigWrite);
  EXPECT_EQ(core_error_display(r.error()), "could not serialize config: path contains invalid UTF-8 characters");
  EXPECT_EQ(read_settings(path).value(), good);

  // A file where the settings folder should be.
  spit(dir.path / "file", "");
  auto io = write_settings(dir.path / "file" / "config.toml", good);
  ASSERT_FALSE(io);
  EXPECT_EQ(io.error().kind, core::ErrorKind::Io);
  EXPECT_EQ(io.error().path, dir.path / "file");
}

TEST(Settings, FolderKeysCompareAsPaths) {
  std::map<fs::path, Launch, FolderLess> launch;
  launch["C:\\Games\\WoW"] = Launch{"E=1", "", ""};
  EXPECT_EQ(launch_settings_for(launch, "c:/Games//WoW/./").env, "E=1");
  EXPECT_EQ(launch_settings_for(launch, "C:/games/wow").env, "");
  EXPECT_EQ(compare_folders("/a/b", "/a/b/"), 0);
  EXPECT_LT(compare_folders("/a", "/a/b"), 0);
  EXPECT_NE(compare_folders("/a", "a"), 0);
}

TEST(Settings, OnlyTheLatestOfOverlappingSavesWrites) {
  TempDir dir;
  const auto path = dir.path / "config.toml";
  SettingsSaves saves;
  Config first, second;
  first.installations = {"/first"};
  second.installations = {"/second"};
  const auto t1 = saves.ticket();
  const auto t2 = saves.ticket();
  // The later save finishes first; the overtaken one must not undo it.
  ASSERT_TRUE(saves.write(t2, path, second));
  ASSERT_TRUE(saves.write(t1, path, first));
  EXPECT_EQ(read_settings(path).value(), second);

  // Many saves at once always leave one whole file behind: the newest.
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    const auto t = saves.ticket();
    Config c;
    c.installations = {fs::path(fmt::format("/c{}", i))};
    threads.emplace_back([&saves, &path, t, c] { EXPECT_TRUE(saves.write(t, path, c)); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(read_settings(path).value().installations, std::vector<fs::path>{"/c15"});
}

TEST(Settings, KilledWhileSavingLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const auto path = dir.path / "config.toml";
  std::mt19937 rng(12345);
  for (int round = 0; round < 25; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) {
        Config c;
        for (int k = 0; k < 200; ++k) c.installations.push_back(fmt::format("/games/client-{}-{}", i, k));
        (void)write_settings(path, c);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 20000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!fs::exists(path)) continue;
    auto c = read_settings(path);
    ASSERT_TRUE(c) << core_error_display(c.error());
    ASSERT_EQ(c->installations.size(), 200u);
  }
}
