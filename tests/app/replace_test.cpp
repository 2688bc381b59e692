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
#include "tests/toolkit/xvfb.h"

using namespace tarnwick;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What the restarted launcher's boot says first.
constexpr const char* BOOT_LINE = "Tarnwick 2.2.0 starting";

// The processes whose program is `path` (not a deleted file that had its name).
std::vector<pid_t> running_program(const fs::path& path) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == path && !ec) found.push_back(std::stoi(name));
  }
  return found;
}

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

  // Starts the replace process; `replace` waits for it too.
  pid_t start_replace(const fs::path& to, std::vector<std::string> env) {
    // The restarted launcher inherits all of this: its folders, indexes and
    // release check stay local.
    fs::create_directories(dir.path / "config");
    tests::spit(dir.path / "wotlk.json", R"({"version": 2, "sources": [], "addons": []})");
    tests::spit(dir.path / "mods.json", R"({"version": 2, "mods": []})");
    for (std::string e : std::vector<std::string>{"XDG_CONFIG_HOME=" + (dir.path / "config").string(), "HOME=" + dir.path.string(),
                          "TARNWICK_CONFIG=", "TARNWICK_INDEX=" + (dir.path / "wotlk.json").string(),
                          "TARNWICK_MODS=" + (dir.path / "mods.json").string(), std::string("TARNWICK_RELEASE="),
                          std::string("GH_TOKEN="), std::string("GITHUB_TOKEN="), std::string("SDL_VIDEODRIVER=x11"),
                          std::string("WAYLAND_DISPLAY=")}) {
      env.push_back(e);
    }
    env.push_back("XDG_DATA_HOME=" + data.string());
    // No window opens unless a test gives its own display.
    if (std::ranges::none_of(env, [](const std::string& e) { return e.starts_with("DISPLAY="); })) {
      env.push_back("DISPLAY=");
    }
    env.push_back("TARNWICK_LOG=warn,tarnwick=info,tarnwick::update=debug");
    return tests::start_child({downloaded.string(), "--replace", to.string()}, dir.path, env, err);
  }

  tests::ChildRun replace(const fs::path& to, std::vector<std::string> env) {
    const pid_t pid = start_replace(to, std::move(env));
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
  if (!toolkit_tests::Xvfb::available()) GTEST_SKIP() << "Xvfb is needed for the restarted window";
  toolkit_tests::Xvfb x{1600, 1000};
  ASSERT_TRUE(x.display());
  // The old window: the target itself, kept busy until the replace process
  // has been seen waiting for it twice (a loaded machine may start that
  // process late, so no fixed sleep is long enough).
  const pid_t window = tests::start_child({target.string(), "--run", "--", "sleep", "120"}, folder, {},
                                          dir.path / "window.err");
  ASSERT_TRUE(tests::eventually([&] { return tests::process_running(window); }));

  const auto started = std::chrono::steady_clock::now();
  const pid_t replacing = start_replace(target, {std::string(REPLACED_PID_VARIABLE) + "=" + std::to_string(window),
                                                 "DISPLAY=" + *x.display()});
  const bool waited =
      tests::eventually([&] { return count_of(tests::slurp(err), "Not yet: ") >= 2; }, 60s);
  ::kill(window, SIGKILL);
  tests::finish_child(window);
  const tests::ChildRun run{tests::finish_child(replacing), tests::slurp(err)};
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_TRUE(waited) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  // About every 500 ms while the window ran: never more often than that
  // rhythm allows.
  const auto not_yet = count_of(run.err, "Not yet: ");
  EXPECT_GE(not_yet, 2u) << run.err;
  EXPECT_LE(not_yet, std::size_t(took / 450ms) + 1) << run.err;
  EXPECT_NE(run.err.find("Put in place at " + target.string()), std::string::npos) << run.err;
  EXPECT_EQ(tests::slurp(target), tests::slurp(downloaded));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(fs::exists(target.string() + ".partial"));
  EXPECT_FALSE(fs::exists(data / "tarnwick" / "update" / "failed.txt"));
  // The restarted launcher writes to the same standard error; its boot
  // empties the update folder.
  EXPECT_TRUE(tests::eventually([&] { return tests::slurp(err).find(BOOT_LINE) != std::string::npos; }, 30s))
      << tests::slurp(err);
  EXPECT_TRUE(tests::eventually([&] { return fs::is_empty(downloaded.parent_path()); }, 10s));
  std::vector<pid_t> restarted;
  EXPECT_TRUE(tests::eventually([&] { return !(restarted = running_program(target)).empty(); }));
  for (pid_t pid : restarted) ::kill(pid, SIGKILL);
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
