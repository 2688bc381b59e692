// The executable's three roads, run as a real process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "src/wrapper.h"
#include "tests/support.h"

using namespace tarnwick;

namespace {

// The outcome of one run: status is the exit code when the process exited normally and -1
// otherwise, and err holds everything it wrote to standard error.
struct Run {
  int status;
  std::string err;
};

// Builds one shell line that moves into a fresh temporary folder and points XDG_DATA_HOME there,
// so files written to the current folder or the data folder land in it; the env words go before
// the program and args after it, both pasted in unquoted, so any quotes inside them are read by
// the shell.
Run run(const std::string& args, const std::string& env = "") {
  tests::TempDir dir;
  const auto err = dir.path / "stderr";
  const std::string cmd = "cd " + dir.path.string() + " && env XDG_DATA_HOME=" + dir.path.string() + " " + env +
                          " " + TARNWICK_EXE + " " + args + " 2> " + err.string();
  const int raw = std::system(cmd.c_str());
  // If the executable itself is ended by a signal, status is -1, which no test expects.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, tests::slurp(err)};
}

}  // namespace

TEST(Entry, TheGameStatusPassesThrough) {
  EXPECT_EQ(run("--run -- sh -c 'exit 3'").status, 3);
  // Asking for Discord does not change the status the game ends with, here 0 from true.
  EXPECT_EQ(run("--run --discord -- true").status, 0);
  // A game ended by a signal: 128 + the signal's number.
  EXPECT_EQ(run("--run -- sh -c 'kill -TERM $$'").status, 128 + 15);
}

TEST(Entry, BadWrapperCommandLinesEndWithTwo) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--run", "Could not run the game: no -- before the game's command"},
      {"--run --with", "Could not run the game: nothing after --with"},
      {"--run --", "Could not run the game: nothing after --"},
      {"--run --with -- game.exe", "Could not run the game: unknown option game.exe"},
      {"--run -x", "Could not run the game: unknown option -x"},
  };
  // Each bad command line must end with status 2 and print its message somewhere on stderr; find
  // rather than equality lets stderr carry other lines too.
  for (const auto& [args, message] : cases) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << ": " << r.err;
  }
}

TEST(Entry, ABadLogDirectiveIsReportedOnceAndSkipped) {
  // Of the three directives, "=?" is the bad one; the run must still end with 0.
  const auto r = run("--run -- true", "TARNWICK_LOG='warn,tarnwick=debug,=?'");
  EXPECT_EQ(r.status, 0);
  const auto first = r.err.find("=?");
  ASSERT_NE(first, std::string::npos) << r.err;
  // Searching again from just past the first hit proves the text appears exactly once.
  EXPECT_EQ(r.err.find("=?", first + 1), std::string::npos) << r.err;
}

TEST(Entry, ReplaceThatCannotApplyLeavesItsNoteAndStatusOne) {
  tests::TempDir dir;
  const auto marker = dir.path / "started";
  const auto script = dir.path / "launcher.sh";
  tests::spit(script, "#!/bin/sh\ntouch " + marker.string() + "\n");
  // owner_all sets the owner's execute bit, so the launcher script can be started.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The window it replaces (this test) never ends, so the attempts give up.
  const std::string cmd = "env XDG_DATA_HOME=" + dir.path.string() + " TARNWICK_REPLACED_PID=" +
                          std::to_string(::getpid()) + " TARNWICK_REPLACE_GIVE_UP_MS=600 " + TARNWICK_EXE +
                          " --replace " + script.string() + " 2>/dev/null";
  const int raw = std::system(cmd.c_str());
  // Status 1 means the replacement did not happen; failed.txt under the temporary XDG_DATA_HOME
  // records why, and the script keeps its content.
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(tests::slurp(dir.path / "tarnwick/update/failed.txt").find("still runs"), std::string::npos);
  EXPECT_NE(tests::slurp(script).find("touch"), std::string::npos) << "the old program stays whole";
  // The launcher at the path is started anyway.
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) usleep(20000);
  // The launcher starts in the background, so the marker is polled for up to 100 × 20 ms = 2 s.
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(WrapperArgs, ParsesOptionsAndKeepsTheGameWordsUntouched) {
  // Everything after -- belongs to the game, so "--with" and "--discord" there are game arguments
  // and set no options.
  auto r = parse_run_args({"--discord", "--", "game.exe", "-x", "--with", "--discord"});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->discord);
  EXPECT_FALSE(r->companion);
  EXPECT_EQ(r->program, "game.exe");
  EXPECT_EQ(r->arguments, (std::vector<std::string>{"-x", "--with", "--discord"}));

  // A repeated --with keeps the last value.
  auto later = parse_run_args({"--with", "a", "--with", "b", "--", "game.exe"});
  ASSERT_TRUE(later);
  EXPECT_EQ(later->companion, "b");

  auto bad = parse_run_args({"--with", "a\xff", "--", "g"});
  ASSERT_FALSE(bad);
  // The rejected value is echoed with its bad byte replaced by U+FFFD, whose UTF-8 form is EF BF
  // BD.
  EXPECT_EQ(bad.error(), "--with a\xEF\xBF\xBD is not UTF-8");
}

TEST(WrapperArgs, DiscordHelpers) {
  const auto pipes = discord_pipe_candidates();
  // One candidate per number 0 to 9; only the first and last names are checked here.
  ASSERT_EQ(pipes.size(), 10u);
  EXPECT_EQ(pipes.front().filename(), "discord-ipc-0");
  EXPECT_EQ(pipes.back().filename(), "discord-ipc-9");

  using nlohmann::json;
  // Only a string "message" is taken as the reason; a number, a missing field or a non-object all
  // fall back to "no reason given".
  EXPECT_EQ(discord_refusal_reason(json{{"message", "nope"}}), "nope");
  EXPECT_EQ(discord_refusal_reason(json{{"message", 5}}), "no reason given");
  EXPECT_EQ(discord_refusal_reason(json::object()), "no reason given");
  EXPECT_EQ(discord_refusal_reason(json::array({1})), "no reason given");
}
