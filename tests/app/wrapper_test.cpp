// The wrapper mode as a real process: the companion's group, the game's
// status, the running marker and the client folder as the companion's $1.
#include <gtest/gtest.h>

#include "src/game/marker.h"
#include "src/game/start.h"
#include "src/wrapper.h"
#include "tests/app/process_support.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Each run gets a fresh temporary home holding the client folder. run() starts the program with
// that folder as its working directory, so the files that game and companion scripts write by
// relative name (companion.pid, seen) land there.
struct WrapperRun {
  tests::TempDir home;
  fs::path folder;
  explicit WrapperRun(std::string_view folder_name = "client") : folder(home.path / folder_name) {
    fs::create_directories(folder);
  }
  // run() sets XDG_CONFIG_HOME inside the temporary home, so the markers land here.
  fs::path running_folder() const { return home.path / "config/tarnwick/running"; }
  tests::ChildRun run(std::vector<std::string> args) const {
    // "--run" goes before the caller's arguments: {"--", "sh"} becomes {TARNWICK_EXE, "--run",
    // "--", "sh"}.
    args.insert(args.begin(), {TARNWICK_EXE, "--run"});
    return tests::run_child(args, folder, {"XDG_CONFIG_HOME=" + (home.path / "config").string(), "TARNWICK_LOG=info"});
  }
};

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Wrapper, TheGameStatusPassesAndTheCompanionEndsWithIt) {
  WrapperRun w;
  // The companion's shell writes its own pid with $$ before exec, so the pid read later is the
  // sleeping process. The game ends first, after 0.2 s, with 7.
  const auto r = w.run({"--with", "echo $$ > companion.pid; exec sleep 300", "--", "sh", "-c", "sleep 0.2; exit 7"});
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_TRUE(contains(r.err, "Started with the game: echo $$ > companion.pid; exec sleep 300")) << r.err;
  EXPECT_TRUE(contains(r.err, "Stopping what ran with the game")) << r.err;
  const pid_t companion = tests::read_pid(w.folder / "companion.pid");
  ASSERT_GT(companion, 0);
  EXPECT_FALSE(tests::process_running(companion));
}

TEST(Wrapper, ACompanionThatEndsFirstTakesWhatItStartedAlongAndTheGameRunsOn) {
  WrapperRun w;
  // The companion leaves a backgrounded sleep and exits 4. After 0.6 s the game writes "seen" only
  // if that grandchild is no longer running. So "gone" proves the grandchild was stopped while the
  // game ran on, and the game's 0, not the companion's 4, is the result.
  const auto r = w.run({"--with", "sleep 301 & echo $! > grandchild.pid; exit 4", "--", "sh", "-c",
                        "sleep 0.6; test -s grandchild.pid && ! kill -0 $(cat grandchild.pid) 2>/dev/null && "
                        "echo gone > seen; exit 0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "What runs with the game exited before it, with exit code: 4")) << r.err;
  EXPECT_FALSE(contains(r.err, "Stopping what ran with the game")) << r.err;
  EXPECT_EQ(tests::slurp(w.folder / "seen"), "gone\n");
  EXPECT_FALSE(tests::process_running(tests::read_pid(w.folder / "grandchild.pid")));
}

TEST(Wrapper, AGameThatCannotStartGives127Or126AndNoMarker) {
  WrapperRun w;
  tests::spit(w.folder / "not-a-program", "data");
  // Each case gives a program, the status the wrapper should end with and the message logged: a
  // missing path or program name gives 127, a file without execute permission gives 126.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"/nonexistent/Wow.exe", 127, "Could not start /nonexistent/Wow.exe: No such file or directory"},
      {"no-such-wine-here", 127, "Could not start no-such-wine-here: No such file or directory"},
      {"./not-a-program", 126, "Could not start ./not-a-program: Permission denied"},
  };
  for (const auto& [program, status, message] : cases) {
    const auto r = w.run({"--with", "echo $$ > companion.pid; exec sleep 302", "--", program});
    EXPECT_EQ(r.status, status) << program;
    EXPECT_TRUE(contains(r.err, message)) << r.err;
    EXPECT_TRUE(contains(r.err, "Stopping what ran with the game")) << r.err;
    EXPECT_FALSE(tests::process_running(tests::read_pid(w.folder / "companion.pid")));
    // The running folder may be missing or present but empty; either passes.
    EXPECT_FALSE(fs::exists(w.running_folder()) && !fs::is_empty(w.running_folder()));
  }
}

TEST(Wrapper, TheMarkerExistsWhileTheGameRuns) {
  WrapperRun w("WoW 3.3.5a");
  // While it runs, the game lists the running folder; its one entry must be the marker name
  // derived from the client folder.
  const auto r = w.run({"--", "sh", "-c", "sleep 0.3; ls \"$XDG_CONFIG_HOME/tarnwick/running\" > seen"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto name = build_running_marker_path(w.folder).filename().string();
  EXPECT_TRUE(name.starts_with("WoW 3.3.5a-")) << name;
  EXPECT_EQ(tests::slurp(w.folder / "seen"), name + "\n");
  EXPECT_TRUE(fs::is_empty(w.running_folder()));
}

TEST(Wrapper, TheClientFolderReachesTheCompanionByteForByte) {
  // Quotes, a dollar sign, backticks, a backslash and spaces in the folder name show it is passed
  // as an argument, not pasted into shell text.
  WrapperRun w("odd \"quoted\" $HOME `x` 'y' \\ folder");
  // Surrounding spaces, tab and newline are trimmed, and each %gamefolder% becomes "$1".
  const auto line = companion_line("  printf '%s|%s' %gamefolder% %gamefolder% > seen.tmp; mv seen.tmp seen\t\n");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "printf '%s|%s' \"$1\" \"$1\" > seen.tmp; mv seen.tmp seen");
  // The game polls for "seen" up to 200 times, 0.05 s apart, so it doesn't end before the
  // companion writes. mv makes "seen" appear only once complete.
  const auto r = w.run({"--with", *line, "--", "sh", "-c", "for i in $(seq 200); do [ -e seen ] && break; sleep 0.05; done"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tests::slurp(w.folder / "seen"), w.folder.string() + "|" + w.folder.string());
}

TEST(Wrapper, CompanionStatusTexts) {
  // Raw wait statuses: 3 << 8 is a normal exit with code 3 in the high byte; 9 in the low bits is
  // death by signal 9.
  EXPECT_EQ(companion_status_text(3 << 8), "exit code: 3");
  EXPECT_EQ(companion_status_text(9), "signal: 9");
}
