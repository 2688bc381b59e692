// Fuzz target: bytes as Discord's socket would send them: a frame header,
// then the payload it announces (cut where the input ends). A payload that
// parses is read as the presence reads it and must survive writing and
// reading back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "src/game/discord_frame.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  unsigned char header[8];
  std::memcpy(header, data, 8);
  const auto decoded = decode_discord_header(header);
  if (!decoded) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 8, size - 8);
  const auto payload = parse_discord_payload(rest.substr(0, decoded->length));
  if (!payload) return 0;
  (void)discord_refusal_reason(*payload);
  if (payload->is_object() && payload->contains("data")) (void)discord_refusal_reason((*payload)["data"]);
  (void)discord_member_is(*payload, "evt", "READY");
  (void)discord_member_is(*payload, "cmd", "SET_ACTIVITY");

  const auto frame = encode_discord_frame(decoded->opcode, *payload);
  if (!frame) return 0;
  unsigned char again[8];
  std::memcpy(again, frame->data(), 8);
  const auto redecoded = decode_discord_header(again);
  // Written compactly a payload may outgrow the limit (escapes); it is then
  // refused, never misread.
  if (!redecoded) return 0;
  if (redecoded->opcode != decoded->opcode) std::abort();
  // Compared as written: numbers too large for a double are written as null.
  const auto reparsed = parse_discord_payload(std::string_view(*frame).substr(8));
  if (!reparsed || reparsed->dump() != payload->dump()) std::abort();
  return 0;
}
