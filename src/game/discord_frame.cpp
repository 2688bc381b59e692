/*
 * Builds and reads the frames of Discord's local socket. encode_discord_frame writes an 8-byte
 * header (opcode, then payload length, each little-endian) followed by compact JSON. A reader
 * passes the 8 header bytes to decode_discord_header, which refuses lengths above
 * DISCORD_FRAME_LIMIT, and then hands that many payload bytes to parse_discord_payload. Every
 * failure becomes a FrameError, and a payload cut short is reported as EndOfPipe. The other
 * helpers build the activity payload and check members of replies.
 */
#include "src/game/discord_frame.h"

#include <fmt/format.h>

namespace tarnwick {

using nlohmann::json;

namespace {

void put_le32(std::string& out, std::uint32_t v) {
  // Least significant byte first: 0x01020304 appends the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t get_le32(const unsigned char* p) {
  // Inverse of put_le32; the caller must supply four readable bytes.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::string discord_refusal_reason(const json& data) {
  if (data.is_object()) {
    auto it = data.find("message");
    // A message that is not a string, such as a number or null, falls through to the default text.
    if (it != data.end() && it->is_string()) return it->get<std::string>();
  }
  return "no reason given";
}

json discord_activity(std::uint64_t start_ms) {
  return json{{"assets", {{"large_image", "tarnwick"}}},
              {"details", "Playing World of Warcraft 3.3.5a"},
              {"timestamps", {{"start", start_ms}}}};
}

std::expected<std::string, FrameError> encode_discord_frame(std::uint32_t opcode, const json& payload) {
  // The replace handler turns invalid UTF-8 inside strings into U+FFFD instead of throwing, so
  // dumping never fails on bad text.
  const auto text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  // The length field is 32 bits, so a text longer than 4 GiB could not be described.
  if (text.size() > 0xFFFF'FFFFull) return std::unexpected(FrameError{FrameFault::Other, "a frame too large"});
  std::string frame;
  frame.reserve(8 + text.size());
  put_le32(frame, opcode);
  put_le32(frame, static_cast<std::uint32_t>(text.size()));
  frame += text;
  return frame;
}

std::expected<json, FrameError> parse_discord_payload(std::string_view bytes) {
  try {
    return json::parse(bytes);
  } catch (const json::exception& e) {
    // Parse errors, and numbers out of range (out_of_range.406).
    std::string text = e.what();
    // "[json.exception.parse_error.101] parse error at ...": keep the sentence.
    if (auto close = text.find("] "); text.starts_with("[json.exception") && close != std::string::npos) {
      // Drops everything up to and including "] ", leaving only the readable sentence.
      text.erase(0, close + 2);
    }
    // A payload that stops early reads as the pipe ending rather than as bad data.
    const bool stopped = text.find("unexpected end of input") != std::string::npos;
    return std::unexpected(FrameError{stopped ? FrameFault::EndOfPipe : FrameFault::Other, text});
  }
}

std::expected<DiscordHeader, FrameError> decode_discord_header(const unsigned char (&header)[8]) {
  const DiscordHeader out{get_le32(header), get_le32(header + 4)};
  // A length of 65,536 passes and 65,537 is refused, before any payload bytes are read.
  if (out.length > DISCORD_FRAME_LIMIT) {
    return std::unexpected(FrameError{FrameFault::Other, fmt::format("a frame of {} bytes", out.length)});
  }
  return out;
}

bool discord_member_is(const json& payload, std::string_view key, std::string_view value) {
  if (!payload.is_object()) return false;
  auto it = payload.find(key);
  // get_ref compares the stored string in place, without copying it.
  return it != payload.end() && it->is_string() && it->get_ref<const std::string&>() == value;
}

}  // namespace tarnwick
