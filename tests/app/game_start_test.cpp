// Play: the command a start builds, and its run through the launcher's own
// wrapper up to the watcher's toasts, with a fake `wine` that notes what it got.
#include "src/game/start.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include "core/clients/marker.h"
#include "src/game/watch.h"
#include "tests/app/log_capture.h"

using namespace tarnwick;
namespace fs = std::filesystem;
using Words = std::vector<std::string>;

namespace {

// A client folder for one test: a stub Wow.exe that is never run but whose path the fake wine
// receives, a record folder for what wine noted, and a bin folder holding the fake wine that env()
// puts first on PATH.
struct Client {
  tests::TempDir dir;
  fs::path folder = dir.path / "WoW 3.3.5a";
  fs::path record = dir.path / "record";
  fs::path bin = dir.path / "bin";
  core::ClientIdentity identity;

  Client() {
    fs::create_directories(folder);
    fs::create_directories(record);
    fs::create_directories(bin);
    tests::spit(folder / "Wow.exe", "MZ");
    identity.folder = folder;
    identity.exe = folder / "Wow.exe";
    // The fake wine notes its arguments, folder and environment, and ends
    // with the status it is told.
    tests::spit(bin / "wine",
                "#!/bin/sh\n"
                "if [ -n \"$WAIT_FOR\" ]; then for i in $(seq 200); do [ -e \"$WAIT_FOR\" ] && break; sleep 0.05; done; fi\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD/args\"\n"
                "pwd > \"$RECORD/cwd\"\n"
                "env > \"$RECORD/env\"\n"
                "exit ${FAKE_STATUS:-0}\n");
    // The owner's execute bit lets PATH lookup and exec accept the script; when WAIT_FOR is set,
    // the script polls for that file up to 200 × 0.05 s = 10 s before noting anything.
    fs::permissions(bin / "wine", fs::perms::owner_all);
  }

  // The env words that put the fake wine first on PATH.
  std::string env(std::string_view more = "") const {
    // The record folder is single-quoted because these words are split like shell words, as the
    // quoted GREETING later shows; /usr/bin and /bin stay on PATH so the script's own tools are
    // found.
    return fmt::format("PATH={}:/usr/bin:/bin RECORD='{}' {}", bin.string(), record.string(), more);
  }

  // Runs a start to its end, as the start task does.
  CommandOutcome run(const GameStart& start) const {
    // A private io_context runs until run_game_command has no work left; the callback stores the
    // outcome, and if it never fires the test fails and gets the error "no outcome".
    asio::io_context context;
    std::optional<CommandOutcome> outcome;
    run_game_command(context, start, [&](CommandOutcome o) { outcome = std::move(o); });
    context.run();
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(std::unexpected("no outcome"));
  }

  Words recorded(std::string_view what) const {
    Words lines;
    std::string text = tests::slurp(record / what);
    std::size_t start = 0;
    // Splits on newlines; the fake wine ends every line with one, so the last newline adds no
    // empty line.
    while (start < text.size()) {
      const auto end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
};

// The launcher's own executable, passed to start_game as the wrapper.
const fs::path OWN = TARNWICK_EXE;

}  // namespace

// argv is the own executable, --run, --discord when asked, --with and the trimmed companion when
// one is set, then -- and the game command with the client's exe last; a whitespace-only companion
// counts as none, "%gamefolder%" becomes "$1" in double quotes so the folder reaches the companion
// as its first parameter, and a custom command is split by its quotes, so '/opt/my wine/wine'
// stays one word.
TEST(GameStart, WrapperArgumentsInTheirOrder) {
  Client c;
  const auto exe = c.identity.exe.string();
  struct Case {
    bool discord;
    std::string companion;
    std::string command;
    Words argv;
  };
  const std::vector<Case> cases = {
      {false, "", "", {OWN, "--run", "--", "wine", exe}},
      {false, "   \t", "", {OWN, "--run", "--", "wine", exe}},
      {true, "", "", {OWN, "--run", "--discord", "--", "wine", exe}},
      {true, " obs --minimize ", "", {OWN, "--run", "--discord", "--with", "obs --minimize", "--", "wine", exe}},
      {false, "tool %gamefolder% %gamefolder%/x", "", {OWN, "--run", "--with", "tool \"$1\" \"$1\"/x", "--", "wine", exe}},
      {false, "", "'/opt/my wine/wine' --flag", {OWN, "--run", "--", "/opt/my wine/wine", "--flag", exe}},
  };
  ::unsetenv("WINE");
  // WINE is unset just before, so the default program is plain wine.
  for (const auto& k : cases) {
    WatchedGames games;
    Toasts toasts;
    const auto start = start_game(games, c.identity, Launch{"", k.command, k.companion}, k.discord, toasts, OWN);
    ASSERT_TRUE(start) << k.companion;
    EXPECT_EQ(start->command.argv, k.argv) << k.companion;
    EXPECT_EQ(start->command.cwd, c.folder);
    EXPECT_TRUE(toasts.empty());
    // Every start records the game as launched here, not yet seen running, its command running,
    // and 60 scans of grace.
    EXPECT_EQ(games.at(c.folder), (GameRun{.from_launcher = true, .running = false, .command_running = true, .show_up_ticks = 60}));
  }
  ::setenv("WINE", "/usr/lib/wine/wine64", 1);
  WatchedGames games;
  Toasts toasts;
  EXPECT_EQ(start_game(games, c.identity, {}, false, toasts, OWN)->command.argv,
            (Words{OWN, "--run", "--", "/usr/lib/wine/wine64", exe}));
  ::unsetenv("WINE");
}

TEST(GameStart, WatchedTwiceUnusableOrWithoutTheWrapper) {
  Client c;
  tests::LogCapture log;
  WatchedGames games;
  Toasts toasts;
  ASSERT_TRUE(start_game(games, c.identity, {}, false, toasts, OWN));
  // A second Play while the first is watched does nothing at all.
  EXPECT_FALSE(start_game(games, c.identity, {}, true, toasts, OWN));
  EXPECT_TRUE(toasts.empty());

  // A command that can't be split starts nothing and says why.
  games.clear();
  // The map was cleared just before, so this start is refused for its command and not as a repeat.
  EXPECT_FALSE(start_game(games, c.identity, {"", "wine 'open", ""}, false, toasts, OWN));
  EXPECT_TRUE(games.empty());
  EXPECT_EQ(toasts, (Toasts{"Could not start World of Warcraft: invalid command: a single quote is not closed"}));

  // No own executable, or one that is gone: the game command runs on its own.
  toasts.clear();
  // An own executable given as an error drops the wrapper, and with it the companion and Discord
  // asked for here; the reason is logged.
  auto alone = start_game(games, c.identity, {"", "", "companion"}, true, toasts, std::unexpected("no link"));
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->command.argv, (Words{"wine", c.identity.exe.string()}));
  EXPECT_TRUE(log.has("The game runs on its own: no link"));
  games.clear();
  // A path to an executable that does not exist has the same effect; the started command is then
  // logged word by word in double quotes.
  auto gone = start_game(games, c.identity, {}, false, toasts, c.dir.path / "deleted-tarnwick");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->command.argv.front(), "wine");
  EXPECT_TRUE(log.has(fmt::format("The game runs on its own: {} is gone", (c.dir.path / "deleted-tarnwick").string())));
  EXPECT_TRUE(log.has(fmt::format("Starting the game: \"wine\" \"{}\"", c.identity.exe.string())));
}

TEST(GameStart, RunsThroughTheWrapperWithTheEnvWordsAndTheModsDlls) {
  Client c;
  apply_language(language_choice_from_setting(std::string("en")));
  // The marker lists the mod's files; only d3d9.dll reaches the environment, as the exact line
  // WINEDLLOVERRIDES=d3d9=n,b.
  ASSERT_TRUE(core::update_client_marker(c.folder, [](core::ClientMarker& m) {
    m.mods["hd-textures"].files = {{"d3d9.dll", {}}, {"Data/patch-9.MPQ", {}}};
  }));
  WatchedGames games;
  Toasts toasts;
  // A quoted word keeps its space, and WAIT_FOR holds the fake wine until the companion's file
  // exists; the companion writes through a temporary file and mv, so the file appears whole, and
  // finding it in the client folder with the folder as content shows it ran there with the folder
  // as $1.
  const Launch launch{c.env("WINEDEBUG=-all 'GREETING=two words' WAIT_FOR=companion-saw"), "", "echo $1 > saw.tmp; mv saw.tmp companion-saw"};
  const auto start = start_game(games, c.identity, launch, true, toasts, OWN);
  ASSERT_TRUE(start);
  // wine exited with 0 and the wrapper passes that status on.
  EXPECT_EQ(c.run(*start), CommandOutcome(0));
  EXPECT_EQ(c.recorded("args"), (Words{c.identity.exe.string()}));
  EXPECT_EQ(c.recorded("cwd"), (Words{c.folder.string()}));
  const auto env = c.recorded("env");
  for (const auto* wanted : {"WINEDEBUG=-all", "GREETING=two words", "WINEDLLOVERRIDES=d3d9=n,b"}) {
    EXPECT_NE(std::find(env.begin(), env.end(), wanted), env.end()) << wanted;
  }
  EXPECT_EQ(tests::slurp(c.folder / "companion-saw"), c.folder.string() + "\n");

  // The end reaches the watcher: 0 is no news.
  watch_game(games, game::CommandExited{c.folder, 0}, toasts);
  EXPECT_TRUE(toasts.empty());
}

TEST(GameStart, FailuresBecomeTheWatchersToasts) {
  Client c;
  apply_language(language_choice_from_setting(std::string("en")));
  struct Case {
    std::string env;
    CommandOutcome outcome;
    std::string toast;
  };
  // A status 132 reaches the watcher as a status toast; PATH=/nonexistent leaves wine unfindable
  // and "oops" is not NAME=value, and these two start nothing.
  const std::vector<Case> cases = {
      {c.env("FAKE_STATUS=132"), 132, "World of Warcraft exited with status 132."},
      {"PATH=/nonexistent", std::unexpected("wine was not found"), "Could not start World of Warcraft: wine was not found"},
      {"A=1 oops", std::unexpected("invalid environment variables: oops is not NAME=value"),
       "Could not start World of Warcraft: invalid environment variables: oops is not NAME=value"},
  };
  for (const auto& k : cases) {
    // args is removed first, so a file left by an earlier case can't pass for a start.
    fs::remove(c.record / "args");
    WatchedGames games;
    Toasts toasts;
    const auto start = start_game(games, c.identity, {k.env, "", ""}, false, toasts, OWN);
    ASSERT_TRUE(start);
    const auto outcome = c.run(*start);
    EXPECT_EQ(outcome, k.outcome) << k.env;
    if (!k.outcome) EXPECT_FALSE(fs::exists(c.record / "args")) << "started anyway: " << k.env;
    watch_game(games, game::CommandExited{c.folder, outcome}, toasts);
    EXPECT_EQ(toasts, Toasts{k.toast});
    // An unseen start whose command failed is dropped from the watched games.
    EXPECT_TRUE(games.empty());
  }
  // A program found but not runnable.
  tests::spit(c.bin / "wine", "not a program");
  // Read and write only: the file is found on PATH but exec refuses it.
  fs::permissions(c.bin / "wine", fs::perms::owner_read | fs::perms::owner_write);
  WatchedGames games;
  Toasts toasts;
  const auto start = start_game(games, c.identity, {c.env(), "", ""}, false, toasts, OWN);
  EXPECT_EQ(c.run(*start), CommandOutcome(std::unexpected("could not run wine: Permission denied")));
}
