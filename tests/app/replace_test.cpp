// The replace road on the real program: waiting for the old window, putting
// the new bytes in place beside the running file, the failure note, and the
// start of the replace process from the window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "src/replace.h"
#include "src/update/restart.h"
#include "src/update/state.h"
#include "tests/app/app_harness.h"
#include "tests/app/process_support.h"

using namespace tarnwick;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What the restarted program says first on the window road.
// TODO(boot): once the real window starts, look for its boot line under
// Xvfb, check that boot emptied the update folder, and end the window.
constexpr const char* WINDOW_ROAD_LINE = "Could not start the window";

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct ReplaceRoad : ::testing::Test {
  tests::TempDir dir;
  fs::path data = dir.path / "data";
  fs::path folder = dir.path / "Games and Tools";  // a path with spaces
  fs::path target = folder / "tarnwick";
  fs::path downloaded = data / "tarnwick" / "update" / "tarnwick-2.3.0";
  fs::path err = dir.path / "replace.err";

  void SetUp() override {
    fs::create_directories(folder);
    fs::create_directories(downloaded.parent_path());
    fs::copy_file(TARNWICK_EXE, target);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The newer program: the same code with other bytes after it.
    tests::spit(downloaded, tests::slurp(TARNWICK_EXE) + "a newer build");
    fs::permissions(downloaded, fs::perms::owner_all);
  }

  tests::ChildRun replace(const fs::path& to, std::vector<std::string> env) {
    env.push_back("XDG_DATA_HOME=" + data.string());
    env.push_back("TARNWICK_LOG=warn,tarnwick=info,tarnwick::update=debug");
    const pid_t pid = tests::start_child({downloaded.string(), "--replace", to.string()}, dir.path, env, err);
    return {tests::finish_child(pid), tests::slurp(err)};
  }

  // The text of "Could not put this in place at {}: {}" in the log.
  std::string logged_failure(const std::string& log, const fs::path& to) {
    const std::string head = "Could not put this in place at " + to.string() + ": ";
    const auto at = log.find(head);
    if (at == std::string::npos) return {};
    const auto start = at + head.size();
    return log.substr(start, log.find('\n', start) - start);
  }
};

}  // namespace

TEST_F(ReplaceRoad, WaitsForTheOldWindowThenPutsTheNewBytesInPlaceAndRestarts) {
  // The old window: the target itself, kept busy for three seconds.
  const pid_t window = tests::start_child({target.string(), "--run", "--", "sleep", "3"}, folder, {},
                                          dir.path / "window.err");
  ASSERT_TRUE(tests::eventually([&] { return tests::process_running(window); }));
  std::thread reaper([&] { tests::finish_child(window); });

  const auto started = std::chrono::steady_clock::now();
  const auto run = replace(target, {std::string(REPLACED_PID_VARIABLE) + "=" + std::to_string(window)});
  const auto took = std::chrono::steady_clock::now() - started;
  reaper.join();

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GE(took, 2s);
  // About every 500 ms while the window ran.
  const auto not_yet = count_of(run.err, "Not yet: ");
  EXPECT_GE(not_yet, 3u) << run.err;
  EXPECT_LE(not_yet, 8u) << run.err;
  EXPECT_NE(run.err.find("Put in place at " + target.string()), std::string::npos) << run.err;
  EXPECT_EQ(tests::slurp(target), tests::slurp(downloaded));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(fs::exists(target.string() + ".partial"));
  EXPECT_FALSE(fs::exists(data / "tarnwick" / "update" / "failed.txt"));
  // The restarted program writes to the same standard error.
  EXPECT_TRUE(tests::eventually([&] { return tests::slurp(err).find(WINDOW_ROAD_LINE) != std::string::npos; }))
      << tests::slurp(err);
}

TEST_F(ReplaceRoad, ATargetThatCannotBeReplacedLeavesTheNoteAfterTheGiveUpTime) {
  const fs::path directory = folder / "a folder";
  const fs::path missing = folder / "missing";
  fs::create_directories(directory);
  for (const auto& to : {directory, missing}) {
    SCOPED_TRACE(to.string());
    // An earlier note is replaced.
    tests::spit(data / "tarnwick" / "update" / "failed.txt", "an earlier failure\n");
    const auto started = std::chrono::steady_clock::now();
    const auto run = replace(to, {"TARNWICK_REPLACE_GIVE_UP_MS=1200"});
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1200ms);
    EXPECT_EQ(run.status, 1);
    const auto failure = logged_failure(run.err, to);
    ASSERT_FALSE(failure.empty()) << run.err;
    EXPECT_EQ(tests::slurp(data / "tarnwick" / "update" / "failed.txt"), failure);
    EXPECT_GE(count_of(run.err, "Not yet: "), 2u);
    EXPECT_NE(run.err.find("Could not start " + to.string()), std::string::npos) << run.err;
  }
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_TRUE(fs::is_empty(directory));
  EXPECT_FALSE(fs::exists(missing)) << "a missing target is never created";
  EXPECT_TRUE(tests::slurp(target) == tests::slurp(TARNWICK_EXE));
}

TEST_F(ReplaceRoad, ALinkedTargetIsReplacedWhereItPointsAndStaysALink) {
  const fs::path link = dir.path / "link to tarnwick";
  fs::create_symlink(target, link);
  const auto run = replace(link, {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(tests::slurp(target), tests::slurp(downloaded));
}

TEST(StartReplacing, PassesItsOwnPathAsOneArgumentWithItsProcessId) {
  tests::TempDir dir;
  const fs::path out = dir.path / "args";
  const fs::path script = dir.path / "tarnwick-2.3.0";
  tests::spit(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + out.string() +
                          ".tmp'\necho \"$TARNWICK_REPLACED_PID\" >> '" + out.string() + ".tmp'\nmv '" +
                          out.string() + ".tmp' '" + out.string() + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  const fs::path own = dir.path / "My Games" / "tar nwick";
  ASSERT_TRUE(start_replacing(script, own));
  ASSERT_TRUE(tests::eventually([&] { return fs::exists(out); }));
  EXPECT_EQ(tests::slurp(out), "--replace|" + own.string() + "|" + std::to_string(::getpid()) + "\n");

  auto missing = start_replacing(dir.path / "nothing here", own);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(StartReplacing, AStartThatFailsShowsNotAppliedAndStaysReady) {
  app_tests::Harness h;
  h.app.self_update.download = update_download::Ready{h.dir.path / "gone" / "tarnwick-2.3.0"};
  h.send(msg::Update{update_msg::Restart{}});
  ASSERT_EQ(h.app.errors.size(), 1u);
  EXPECT_TRUE(h.app.errors[0].starts_with("The update could not be applied: ")) << h.app.errors[0];
  EXPECT_TRUE(std::holds_alternative<update_download::Ready>(h.app.self_update.download));
  EXPECT_EQ(h.exits, 0);
}
