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

namespace tarnwick {

// The launcher's application id with Discord.
inline constexpr std::string_view DISCORD_CLIENT_ID = "1190213418453368852";

// Where Discord may listen: discord-ipc-0 ... discord-ipc-9 under the runtime
// folder, and whether that folder is one other users share (no
// XDG_RUNTIME_DIR), in which case a socket must belong to us.
std::vector<std::filesystem::path> discord_pipe_candidates();
bool discord_folder_is_shared();

// The "message" member of a refusal's data, else "no reason given".
std::string discord_refusal_reason(const nlohmann::json& data);

// The activity of one game run, started at `start_ms` (milliseconds since 1970).
nlohmann::json discord_activity(std::uint64_t start_ms);
std::uint64_t unix_millis_now();

struct DiscordFrame {
  std::uint32_t opcode = 0;
  nlohmann::json payload;
};

// How a frame could not be read or written: the pipe ended, broke, or
// something else (bad data, a frame too large, another I/O error).
enum class FrameFault { EndOfPipe, BrokenPipe, Other };
struct FrameError {
  FrameFault fault = FrameFault::Other;
  std::string text;
};

// One whole frame: opcode and length little-endian, then the compact JSON
// (object members in key order).
std::expected<std::string, FrameError> encode_discord_frame(std::uint32_t opcode, const nlohmann::json& payload);
// A payload's JSON; blanks may follow the value, nothing else.
std::expected<nlohmann::json, FrameError> parse_discord_payload(std::string_view bytes);
// Frames of more payload than this are refused.
inline constexpr std::uint32_t DISCORD_FRAME_LIMIT = 65'536;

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
