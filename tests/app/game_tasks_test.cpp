// The game's tasks on a real runtime, their results as game messages.
#include "src/game/tasks.h"

#include <gtest/gtest.h>

#include "tests/app/process_support.h"
#include "tests/toolkit/helpers.h"
#include "toolkit/executor.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// A runtime and an executor that delivers each task's result to the mailbox; run waits up to 20 s
// for exactly one message and on timeout returns a game::Tick, so the caller's std::get throws and
// the test fails instead of hanging. The destructor closes the mailbox and then shuts the runtime
// down.
struct Runner {
  std::unique_ptr<toolkit::Runtime> runtime = toolkit::Runtime::start().value();
  std::shared_ptr<toolkit::Mailbox> box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor{*runtime, box};

  GameMessage run(toolkit::Task<GameMessage> task) {
    executor.run(std::move(task).into_core());
    auto got = toolkit_tests::collect(*box, 1, std::chrono::seconds(20));
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? GameMessage(game::Tick{}) : std::move(got.front()).take<GameMessage>();
  }
  ~Runner() {
    box->close();
    runtime->shutdown();
  }
};

}  // namespace

TEST(GameTasks, TheStartCommandEndsAsCommandExited) {
  tests::TempDir dir;
  const auto folder = dir.path / "WoW";
  fs::create_directories(folder);
  Runner runner;
  // Builds a start whose command is argv run in the folder, and maps the toolkit outcome into a
  // CommandExited for that folder.
  auto task = [&](std::vector<std::string> argv) {
    GameStart start{folder, Launch{}, GameCommand{std::move(argv), folder}, "sh"};
    return game_command_task<GameMessage>(std::move(start), [folder](toolkit::Outcome<int> outcome) {
      return GameMessage(game::CommandExited{folder, std::move(outcome)});
    });
  };
  // The shell's exit 5 arrives as outcome 5; a program that does not exist gives the system's
  // error text as an error outcome.
  auto exited = std::get<game::CommandExited>(runner.run(task({"sh", "-c", "sleep 0.2; exit 5"})));
  EXPECT_EQ(exited.folder, folder);
  EXPECT_EQ(exited.outcome, CommandOutcome(5));
  exited = std::get<game::CommandExited>(runner.run(task({"/nonexistent/tarnwick"})));
  EXPECT_EQ(exited.outcome, CommandOutcome(std::unexpected("No such file or directory")));
}

// A scan for a folder no process runs from still succeeds, with an empty list.
TEST(GameTasks, AScanEndsAsProcessesScanned) {
  tests::TempDir dir;
  Runner runner;
  auto scanned = std::get<game::ProcessesScanned>(runner.run(game_scan_task<GameMessage>(
      {dir.path / "NoGameHere"}, [](auto found) { return GameMessage(game::ProcessesScanned{std::move(found)}); })));
  ASSERT_TRUE(scanned.found);
  EXPECT_TRUE(scanned.found->empty());
}
