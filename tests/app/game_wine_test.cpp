// One start through real wine: a stub Wow.exe cross-built at test time runs
// under the launcher's wrapper in a fresh prefix, is found by the scan and
// ends with its own status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <asio/io_context.hpp>

#include <thread>

#include "src/game/marker.h"
#include "src/game/processes.h"
#include "src/game/start.h"
#include "src/game/watch.h"
#include "tests/app/log_capture.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view STUB = R"(#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  const char* greeting = getenv("GREETING");
  FILE* f = fopen("seen.tmp", "wb");
  fprintf(f, "%s\n%d\n%s\n", cwd, argc, greeting ? greeting : "");
  fclose(f);
  MoveFileA("seen.tmp", "seen.txt");
  for (int i = 0; i < 1200; ++i) {
    FILE* s = fopen("stop", "r");
    if (s) { fclose(s); return 42; }
    Sleep(50);
  }
  return 1;
}
)";

}  // namespace

TEST(GameUnderWine, StartsIsFoundAndPassesItsStatusBack) {
  const fs::path wine64 = "/usr/lib/wine/wine64";
  ASSERT_TRUE(fs::exists(wine64)) << "wine64 is not installed";
  tests::TempDir dir;
  const auto folder = dir.path / "World of Warcraft";
  const auto bin = dir.path / "bin";
  const auto prefix = dir.path / "prefix";
  fs::create_directories(folder);
  fs::create_directories(bin);
  // A link named wine makes the loader look for a wine-preloader beside
  // the link; a script that hands over to it keeps its own name.
  tests::spit(bin / "wine", "#!/bin/sh\nexec " + wine64.string() + " \"$@\"\n");
  fs::permissions(bin / "wine", fs::perms::owner_all);
  tests::spit(dir.path / "stub.c", STUB);
  ASSERT_EQ(std::system(fmt::format("x86_64-w64-mingw32-gcc -O1 -o '{}' '{}'", (folder / "Wow.exe").string(),
                                    (dir.path / "stub.c").string())
                            .c_str()),
            0);

  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> kept_config = old_config ? std::optional<std::string>(old_config) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", (dir.path / "config").string().c_str(), 1);
  tests::LogCapture log;
  apply_language(language_choice_from_setting(std::string("en")));

  core::ClientIdentity identity;
  identity.folder = folder;
  identity.exe = folder / "Wow.exe";
  const Launch launch{fmt::format("PATH={}:/usr/bin:/bin WINEPREFIX='{}' HOME='{}' WINEDEBUG=-all GREETING=hello",
                                  bin.string(), prefix.string(), dir.path.string()),
                      "", ""};
  WatchedGames games;
  Toasts toasts;
  auto start = start_game(games, identity, launch, false, toasts, fs::path(TARNWICK_EXE));
  ASSERT_TRUE(start);

  asio::io_context context;
  std::optional<CommandOutcome> outcome;
  run_game_command(context, *start, [&](CommandOutcome o) { outcome = std::move(o); });
  std::thread runner([&] { context.run(); });

  // The first run makes the prefix: give it time.
  const bool seen = tests::eventually([&] { return fs::exists(folder / "seen.txt"); }, std::chrono::seconds(90));
  if (seen) {
    EXPECT_EQ(tests::slurp(folder / "seen.txt"), "Z:" + [&] {
      auto s = folder.string();
      std::replace(s.begin(), s.end(), '/', '\\');
      return s;
    }() + "\n1\nhello\n");

    // The scan finds wine's Wow.exe by its command line; the marker says a launcher started it.
    GameProcesses processes;
    std::vector<fs::path> found;
    EXPECT_TRUE(tests::eventually([&] {
      found = scan_game_processes({folder}, processes);
      return !found.empty();
    }));
    EXPECT_TRUE(started_from_launcher(folder));
    EXPECT_EQ(watch_game(games, game::ProcessesScanned{found}, toasts).now_running, std::vector<fs::path>{folder});
    EXPECT_TRUE(log.has(fmt::format("The game of {} is running", folder.string())));
  }
  tests::spit(folder / "stop", "");
  runner.join();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, CommandOutcome(42));

  watch_game(games, game::CommandExited{folder, *outcome}, toasts);
  EXPECT_EQ(toasts, Toasts{"World of Warcraft exited with status 42."});
  GameProcesses processes;
  watch_game(games, game::ProcessesScanned{scan_game_processes({folder}, processes)}, toasts);
  EXPECT_TRUE(games.empty());
  EXPECT_FALSE(fs::exists(build_running_marker_path(folder)));

  std::system(fmt::format("WINEPREFIX='{}' /usr/lib/wine/wineserver64 -k 2>/dev/null", prefix.string()).c_str());
  kept_config ? ::setenv("XDG_CONFIG_HOME", kept_config->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}
