#pragma once
// Showing a running game on the chat app Discord, through its local socket:
// length-prefixed JSON frames, a handshake, then the activity.
#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/game/discord_frame.h"

namespace tarnwick {

// The launcher's application id with Discord.
inline constexpr std::string_view DISCORD_CLIENT_ID = "1190213418453368852";

// Where Discord may listen: discord-ipc-0 ... discord-ipc-9 under the runtime
// folder, and whether that folder is one other users share (no
// XDG_RUNTIME_DIR), in which case a socket must belong to us.
std::vector<std::filesystem::path> discord_pipe_candidates();
bool discord_folder_is_shared();

// Milliseconds since 1970 (0 before it), for the activity's start.
std::uint64_t unix_millis_now();

using DiscordSocket = asio::local::stream_protocol::socket;
asio::awaitable<std::expected<void, FrameError>> write_discord_frame(DiscordSocket& socket, std::uint32_t opcode,
                                                                    const nlohmann::json& payload);
asio::awaitable<std::expected<DiscordFrame, FrameError>> read_discord_frame(DiscordSocket& socket);

struct PresenceSetup {
  std::vector<std::filesystem::path> sockets;
  bool shared_folder = false;
  std::uint32_t pid = 0;
  nlohmann::json activity;
  std::chrono::milliseconds retry{15'000};
  std::string client_id{DISCORD_CLIENT_ID};
};

// Keeps the activity shown for as long as it runs: connects, shakes hands,
// sends the activity, answers pings, and starts over `retry` after any end.
// Runs until its io_context drops it.
asio::awaitable<void> keep_discord_presence(PresenceSetup setup);

}  // namespace tarnwick
