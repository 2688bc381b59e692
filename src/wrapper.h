#pragma once
// The game wrapper mode (`tarnwick --run ...`): runs what goes with the game
// beside it, notes the game as running, shows it on Discord, and passes the
// game's status back.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "src/game/discord.h"

namespace tarnwick {

struct WrapperRequest {
  std::optional<std::string> companion;
  bool discord = false;
  std::string program;             // any bytes
  std::vector<std::string> arguments;  // any bytes, unchanged
};

// Parses the words after "--run".
std::expected<WrapperRequest, std::string> parse_run_args(const std::vector<std::string>& words);

// The status of the wrapper process for the game's end: its exit code, or
// 128 + the signal's number; 1 (logged) when waiting failed.
int wrapper_exit_code(const std::expected<int, std::error_code>& wait_status);

// How a companion ended, for the log: "exit code: 3", "signal: 9".
std::string companion_status_text(int wait_status);

struct WrapperSetup {
  // The client folder: the companion's $1.
  std::filesystem::path folder;
  std::optional<std::filesystem::path> running_marker;
  std::vector<std::filesystem::path> discord_sockets;
  bool discord_folder_shared = false;
};

// One game run: the companion (a shell line, in a process group of its own
// that ends with the run), the game, the running marker, the presence. Gives
// the wrapper's exit status: the game's, 127 when the game program is
// missing, 126 when it could not start otherwise, 1 when waiting failed.
int run_game_wrapper(const WrapperRequest& request, const WrapperSetup& setup);

// The wrapper road of the entry: parse, run, status.
int wrapper_main(const std::vector<std::string>& words);

}  // namespace tarnwick
