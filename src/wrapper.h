#pragma once
// The game wrapper mode (`tarnwick --run ...`).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnwick {

struct WrapperRequest {
  std::optional<std::string> companion;
  bool discord = false;
  std::string program;             // any bytes
  std::vector<std::string> arguments;  // any bytes, unchanged
};

// Parses the words after "--run".
std::expected<WrapperRequest, std::string> parse_run_args(const std::vector<std::string>& words);

// The chat app's sockets discord-ipc-0 ... discord-ipc-9 under the runtime folder.
std::vector<std::filesystem::path> discord_pipe_candidates();

// The "message" member of a refusal's data, else "no reason given".
std::string discord_refusal_reason(const nlohmann::json& data);

// The status of the wrapper process for the game's end: its exit code, or
// 128 + the signal's number; 1 (logged) when waiting failed.
int wrapper_exit_code(const std::expected<int, std::error_code>& wait_status);

// Runs the game (and, later, what goes with it) and gives the process status.
int run_game_wrapper(const WrapperRequest& request, const std::vector<std::filesystem::path>& pipes,
                     const std::optional<std::filesystem::path>& running_marker);

// The wrapper road of the entry: parse, run, status.
int wrapper_main(const std::vector<std::string>& words);

}  // namespace tarnwick
