#pragma once
// The frames Discord's local socket carries: opcode and length as
// little-endian 32-bit numbers, then one JSON value.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnwick {

// The "message" member of a refusal's data, else "no reason given".
std::string discord_refusal_reason(const nlohmann::json& data);

// The activity of one game run, started at `start_ms` (milliseconds since 1970).
nlohmann::json discord_activity(std::uint64_t start_ms);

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

// The opcode and payload length of a frame's 8 header bytes; a length above
// the limit is refused.
struct DiscordHeader {
  std::uint32_t opcode = 0;
  std::uint32_t length = 0;
};
std::expected<DiscordHeader, FrameError> decode_discord_header(const unsigned char (&header)[8]);

// Whether a payload is an object whose member `key` is the text `value`.
bool discord_member_is(const nlohmann::json& payload, std::string_view key, std::string_view value);

}  // namespace tarnwick
