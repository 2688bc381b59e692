// Watching the game: running markers, process paths, the /proc scan with
// real processes named Wow.exe, and the watched-games map's changes.
#include "src/game/watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "src/game/marker.h"
#include "src/game/processes.h"
#include "tests/app/log_capture.h"

using namespace tarnwick;
namespace fs = std::filesystem;
using Folders = std::vector<fs::path>;

namespace {

// Sets a variable for the test's length.
struct ScopedEnv {
  std::string name;
  std::optional<std::string> old;
  // Keeps the previous value, if any, so the destructor can restore it or unset the variable when
  // there was none; a nullopt value unsets it for the test.
  ScopedEnv(std::string n, const std::optional<std::string>& value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }
  ~ScopedEnv() { old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str()); }
};

// A process started with the given words, killed and reaped at the end.
struct Running {
  // -1 while no child is owned; end() kills with SIGKILL and reaps, then sets -1, so an explicit
  // end() followed by the destructor kills nothing twice.
  pid_t pid = -1;
  Running(const std::vector<std::string>& argv, const fs::path& cwd, const std::vector<std::string>& env = {}) {
    pid = tests::start_child(argv, cwd, env, "/dev/null");
  }
  void end() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      tests::finish_child(pid);
    }
    pid = -1;
  }
  ~Running() { end(); }
};

// A copy of /bin/sleep under the given name, in a fresh client folder.
fs::path sleeper(const fs::path& folder, std::string_view name) {
  // Copying /bin/sleep under the wanted name gives the process that name as its comm, since Linux
  // takes comm from the executed file's name.
  fs::create_directories(folder);
  const auto exe = folder / name;
  fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
  return exe;
}

bool comm_is(pid_t pid, std::string_view name) {
  // comm ends with a newline.
  auto comm = tests::slurp(fs::path("/proc") / std::to_string(pid) / "comm");
  return comm == std::string(name) + "\n";
}

// The GameRun that start_game records for a fresh start.
GameRun started() { return GameRun{.from_launcher = true, .running = false, .command_running = true, .show_up_ticks = 60}; }

}  // namespace

TEST(RunningMarker, NamedAfterTheFolderAndTheStartOfItsSha1) {
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  // The marker sits under XDG_CONFIG_HOME/tarnwick/running and is named by the folder's last
  // component, a dash and eight hex digits from a hash of the path; "/" has no component, so its
  // name starts with the dash.
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/games/WoW", "/cfg/tarnwick/running/WoW-7a67b0f4"},
      {"/games/wow", "/cfg/tarnwick/running/wow-0ed72306"},
      {"/", "/cfg/tarnwick/running/-42099b4a"},
  };
  for (const auto& [folder, marker] : cases) EXPECT_EQ(build_running_marker_path(folder), marker) << folder;
  // The same folder spelt otherwise is another marker.
  EXPECT_NE(build_running_marker_path("/games/WoW/").filename(), build_running_marker_path("/games/WoW").filename());
  EXPECT_EQ(build_running_marker_path("/games/WoW/").filename().string().substr(0, 4), "WoW-");
}

TEST(ProcessPaths, CompareNormalisedIgnoringAsciiCase) {
  EXPECT_EQ(normalize_process_path("\\\\?\\\\\\?\\C:\\Games\\WoW\\"), "C:/Games/WoW");
  EXPECT_TRUE(paths_match_ignoring_case("\\\\?\\C:\\Games\\WoW\\", "c:/games/wow"));
  EXPECT_FALSE(paths_match_ignoring_case("/games/wow", "/games/wow2"));
  // Only ASCII letters are folded, so ä and Ä differ.
  EXPECT_FALSE(paths_match_ignoring_case("/games/ä", "/games/Ä"));

  // A process matches when its image's folder, normalised, equals the asked folder ignoring ASCII
  // case; a deeper folder does not, a Wow.exe at the root matches "/", and a bare name never
  // matches an empty folder.
  const std::vector<std::tuple<fs::path, fs::path, bool>> cases = {
      {"\\\\?\\d:\\games\\wow\\Wow.exe", "D:\\Games\\WoW\\", true},
      {"/srv/Games/WoW/Wow.exe", "/srv/games/wow", true},
      {"/srv/games/wow/sub/Wow.exe", "/srv/games/wow", false},
      {"/Wow.exe", "/", true},
      {"Wow.exe", "", false},
  };
  for (const auto& [image, folder, match] : cases) {
    EXPECT_EQ(match_game_process(GameProcess{image, {}, 1}, folder), match) << image << " in " << folder;
  }
}

TEST(ProcessPaths, DrivePathsGoThroughThePrefix) {
  // A drive path maps under the prefix's dosdevices with its letter in lower case; a path without
  // a drive, or a drive with nothing after it, gives nullopt.
  EXPECT_EQ(dos_path_in_prefix("Z:\\srv\\WoW\\Wow.exe", "/p"), fs::path("/p/dosdevices/z:/srv/WoW/Wow.exe"));
  EXPECT_EQ(dos_path_in_prefix("c:/Program Files/Wow.exe", "/p"), fs::path("/p/dosdevices/c:/Program Files/Wow.exe"));
  EXPECT_EQ(dos_path_in_prefix("/srv/WoW/Wow.exe", "/p"), std::nullopt);
  EXPECT_EQ(dos_path_in_prefix("Z:", "/p"), std::nullopt);
}

// Five sleepers: the game in Client, an upper-case WOW.EXE in Other, a Wow.exe in a folder nobody
// asks about, and two lookalike names in Client; only the first two may be kept.
TEST(GameScan, FollowsAWowExeOfAnAskedFolderUntilItEnds) {
  tests::TempDir dir;
  const auto client = dir.path / "Client";
  const auto other = dir.path / "Other";
  const auto elsewhere = dir.path / "Elsewhere";
  Running game({sleeper(client, "Wow.exe").string(), "30"}, client);
  Running shouting({sleeper(other, "WOW.EXE").string(), "30"}, other);
  Running unasked({sleeper(elsewhere, "Wow.exe").string(), "30"}, elsewhere);
  Running lookalike({sleeper(client, "Wow-64.exe").string(), "30"}, client);
  Running other_name({sleeper(client, "WowB.exe").string(), "30"}, client);
  // Every one of them runs its program before the first scan, however loaded the machine.
  ASSERT_TRUE(tests::eventually([&] {
    return comm_is(game.pid, "Wow.exe") && comm_is(shouting.pid, "WOW.EXE") && comm_is(unasked.pid, "Wow.exe") &&
           comm_is(lookalike.pid, "Wow-64.exe") && comm_is(other_name.pid, "WowB.exe");
  }));

  GameProcesses processes;
  // The folder as stored may differ in case from the one on disk.
  const auto asked_client = dir.path / "client";
  // Folders come back in the order and spelling asked; listings counts the walks of /proc.
  EXPECT_EQ(scan_game_processes({asked_client, other}, processes), (Folders{asked_client, other}));
  EXPECT_EQ(processes.listings, 1u);
  ASSERT_EQ(processes.kept.size(), 2u);
  for (const auto& p : processes.kept) EXPECT_NE(p.pid, unasked.pid);

  // While each asked folder has a live process, /proc is not walked again.
  EXPECT_EQ(scan_game_processes({other, asked_client}, processes), (Folders{other, asked_client}));
  EXPECT_EQ(processes.listings, 1u);
  EXPECT_EQ(scan_game_processes({}, processes), Folders{});
  EXPECT_EQ(processes.listings, 1u);

  game.end();
  // The client's kept process is gone, so /proc is walked again and only Other remains.
  EXPECT_EQ(scan_game_processes({asked_client, other}, processes), (Folders{other}));
  EXPECT_EQ(processes.listings, 2u);
  EXPECT_EQ(processes.kept.size(), 1u);
}

// A folder is reported once however many of its processes run, and stays reported while any one of
// them lives.
TEST(GameScan, TwoGamesOfOneClientCountOnceAndUntilBothEnd) {
  tests::TempDir dir;
  const auto client = dir.path / "WoW";
  const auto exe = sleeper(client, "Wow.exe");
  Running first({exe.string(), "30"}, client);
  Running second({exe.string(), "30"}, client);
  ASSERT_TRUE(tests::eventually([&] { return comm_is(first.pid, "Wow.exe") && comm_is(second.pid, "Wow.exe"); }));
  GameProcesses processes;
  EXPECT_EQ(scan_game_processes({client}, processes), Folders{client});
  EXPECT_EQ(processes.kept.size(), 2u);
  first.end();
  EXPECT_EQ(scan_game_processes({client}, processes), Folders{client});
  second.end();
  EXPECT_EQ(scan_game_processes({client}, processes), Folders{});
}

// The loader's comm is Wow.exe but its executable is not, so game_image reads the first word of
// its command line: a drive path goes through WINEPREFIX's dosdevices, a relative path is taken
// from the process's working folder.
TEST(GameScan, WinesLoaderIsFollowedThroughItsCommandLine) {
  tests::TempDir dir;
  // A program that names itself Wow.exe, as wine's loader does for the game.
  tests::spit(dir.path / "loader.c",
              "#include <sys/prctl.h>\n#include <unistd.h>\n"
              "int main(void) { prctl(PR_SET_NAME, \"Wow.exe\"); for (;;) pause(); }\n");
  const auto loader = dir.path / "wine64-preloader";
  ASSERT_EQ(std::system(("cc -o '" + loader.string() + "' '" + (dir.path / "loader.c").string() + "'").c_str()), 0);
  const auto prefix = dir.path / "prefix";
  fs::create_directories(prefix / "dosdevices");
  // z: pointing at / lets the Z: path reach the client through the prefix.
  fs::create_directory_symlink("/", prefix / "dosdevices/z:");
  const auto client = dir.path / "Games" / "WoW";
  fs::create_directories(client);

  std::string dos = "Z:" + (client / "Wow.exe").string();
  // Turns the path into its DOS form, Z: followed by backslashes.
  std::replace(dos.begin(), dos.end(), '/', '\\');
  struct Case {
    std::string first;
    fs::path cwd;
  };
  // The cases are the DOS path from an unrelated folder, Wow.exe from the client folder, and
  // ../WoW/Wow.exe from the client folder.
  for (const Case& k : {Case{dos, dir.path}, Case{"Wow.exe", client}, Case{"../WoW/Wow.exe", client}}) {
    // exec -a gives the loader its first word.
    Running game({"/bin/bash", "-c", "exec -a \"$0\" \"$1\"", k.first, loader.string()}, k.cwd,
                 {"WINEPREFIX=" + prefix.string()});
    ASSERT_TRUE(tests::eventually([&] { return comm_is(game.pid, "Wow.exe"); })) << k.first;
    EXPECT_EQ(game_image(game.pid), client / "Wow.exe") << k.first;
    GameProcesses processes;
    EXPECT_EQ(scan_game_processes({client}, processes), Folders{client}) << k.first;
  }
}

// An unseen start that ends with 0 stays, its command marked ended, to wait for the game; any
// other status or a start error drops it with a toast. A start already seen keeps its entry either
// way, with a toast for a non-zero status, and a folder not watched still gets the status toast.
// No case asks for a scan.
TEST(WatchGame, CommandExitedOutcomes) {
  tests::LogCapture log;
  apply_language(language_choice_from_setting(std::string("en")));
  const fs::path folder = "/games/WoW";
  struct Case {
    std::optional<GameRun> before;
    CommandOutcome outcome;
    std::optional<GameRun> after;
    Toasts toasts;
  };
  GameRun seen = started();
  seen.running = true;
  GameRun seen_ended = seen;
  seen_ended.command_running = false;
  GameRun unseen_ended = started();
  unseen_ended.command_running = false;
  const std::vector<Case> cases = {
      {started(), 0, unseen_ended, {}},
      {started(), 132, std::nullopt, {"World of Warcraft exited with status 132."}},
      {started(), -5, std::nullopt, {"World of Warcraft exited with status -5."}},
      {started(), std::unexpected("boom"), std::nullopt, {"Could not start World of Warcraft: boom"}},
      {seen, 0, seen_ended, {}},
      {seen, 132, seen_ended, {"World of Warcraft exited with status 132."}},
      {std::nullopt, 7, std::nullopt, {"World of Warcraft exited with status 7."}},
  };
  for (const auto& k : cases) {
    WatchedGames games;
    if (k.before) games[folder] = *k.before;
    Toasts toasts;
    const auto step = watch_game(games, game::CommandExited{folder, k.outcome}, toasts);
    EXPECT_FALSE(step.scan);
    EXPECT_EQ(games.contains(folder) ? std::optional(games.at(folder)) : std::nullopt, k.after);
    EXPECT_EQ(toasts, k.toasts);
  }
  // Outcomes are logged as Ok(status) or Err("text").
  EXPECT_TRUE(log.has("The game's command exited: Ok(132)"));
  EXPECT_TRUE(log.has("The game's command exited: Err(\"boom\")"));
}

TEST(WatchGame, ScansFindKeepAndEndGames) {
  tests::TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", (dir.path / "config").string());
  tests::LogCapture log;
  const fs::path a = "/games/A", b = "/games/B", c = "/games/C";
  WatchedGames games;
  Toasts toasts;

  // A Tick with nothing watched asks for no scan, and folders_to_ask then holds just the given
  // folder.
  EXPECT_FALSE(watch_game(games, game::Tick{}, toasts).scan);
  EXPECT_EQ(folders_to_ask(games, a), Folders{a});

  // Found on focus: started by a launcher when its marker is there.
  fs::create_directories(build_running_marker_path(b).parent_path());
  // The marker's folder may not exist yet, so it is created first; an empty file is enough.
  tests::spit(build_running_marker_path(b), "");
  // Games a scan finds are watched as running with no grace scans, from_launcher following the
  // marker; now_running stays empty for them.
  auto step = watch_game(games, game::ProcessesScanned{Folders{a, b}}, toasts);
  EXPECT_TRUE(step.now_running.empty());
  EXPECT_EQ(games.at(a), (GameRun{.from_launcher = false, .running = true, .command_running = false, .show_up_ticks = 0}));
  EXPECT_EQ(games.at(b), (GameRun{.from_launcher = true, .running = true, .command_running = false, .show_up_ticks = 0}));
  EXPECT_TRUE(log.has("Found the game of /games/A running, started elsewhere"));
  EXPECT_TRUE(log.has("Found the game of /games/B running, started from a launcher"));

  // A start not seen yet stays while its command runs; the first scan that finds it says so once.
  games[c] = started();
  // With games watched, a Tick asks to scan every one of them.
  EXPECT_EQ(watch_game(games, game::Tick{}, toasts).scan, (Folders{a, b, c}));
  // A running game missing from the scan is over and dropped; the unseen start stays unchanged
  // because its command still runs.
  step = watch_game(games, game::ProcessesScanned{Folders{b}}, toasts);
  EXPECT_TRUE(log.has("The game of /games/A is over"));
  EXPECT_FALSE(games.contains(a));
  EXPECT_EQ(games.at(c), started());
  // The first scan that finds c reports it in now_running; the next finds it again and reports
  // nothing, so the log line appears once.
  step = watch_game(games, game::ProcessesScanned{Folders{b, c}}, toasts);
  EXPECT_EQ(step.now_running, Folders{c});
  EXPECT_TRUE(games.at(c).running);
  step = watch_game(games, game::ProcessesScanned{Folders{b, c}}, toasts);
  EXPECT_TRUE(step.now_running.empty());
  EXPECT_EQ(log.count("The game of /games/C is running"), 1u);

  // A failed scan changes nothing.
  const auto before = games;
  // A failed listing leaves the map as it was, is only logged, and raises no toast.
  watch_game(games, game::ProcessesScanned{std::unexpected("task 3 panicked")}, toasts);
  EXPECT_EQ(games, before);
  EXPECT_TRUE(log.has("Could not list the processes: task 3 panicked"));
  EXPECT_TRUE(toasts.empty());
}

TEST(WatchGame, AStartWhoseCommandEndedUnseenGetsSixtyScans) {
  tests::LogCapture log;
  const fs::path folder = "/games/WoW";
  WatchedGames games{{folder, started()}};
  Toasts toasts;
  // Scans while the command runs don't count.
  for (int i = 0; i < 100; ++i) watch_game(games, game::ProcessesScanned{Folders{}}, toasts);
  // show_up_ticks counts down only after the command has exited: 100 scans while it runs leave it
  // at 60; after the exit, 59 empty scans leave 1 and the 60th drops the game with a log line.
  EXPECT_EQ(games.at(folder).show_up_ticks, 60);
  watch_game(games, game::CommandExited{folder, 0}, toasts);
  for (int i = 0; i < 59; ++i) watch_game(games, game::ProcessesScanned{Folders{}}, toasts);
  ASSERT_TRUE(games.contains(folder));
  EXPECT_EQ(games.at(folder).show_up_ticks, 1);
  watch_game(games, game::ProcessesScanned{Folders{}}, toasts);
  EXPECT_FALSE(games.contains(folder));
  EXPECT_TRUE(log.has("The game of /games/WoW never showed up after its command exited"));

  // Seen late, within the grace: it then ends as any game does.
  games = {{folder, started()}};
  watch_game(games, game::CommandExited{folder, 0}, toasts);
  for (int i = 0; i < 30; ++i) watch_game(games, game::ProcessesScanned{Folders{}}, toasts);
  // Found after 30 of its 60 scans, the game is reported running, and the next empty scan ends it
  // as an ordinary game, with no toast.
  EXPECT_EQ(watch_game(games, game::ProcessesScanned{Folders{folder}}, toasts).now_running, Folders{folder});
  watch_game(games, game::ProcessesScanned{Folders{}}, toasts);
  EXPECT_FALSE(games.contains(folder));
  EXPECT_TRUE(log.has("The game of /games/WoW is over"));
  EXPECT_TRUE(toasts.empty());
}
