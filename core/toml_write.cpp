/*
 * Writes TOML strings and keys without checking their text: toml_string escapes byte by byte and
 * passes every other byte through, so callers ask toml_can_write first and write only valid UTF-8.
 * toml_key quotes any key that is empty or holds a byte outside ASCII letters, digits, '-' and
 * '_'.
 */
#include "core/toml_write.h"

#include <fmt/format.h>

#include "core/text.h"

namespace tarnwick::core {

bool toml_can_write(std::string_view text) { return is_valid_utf8(text); }

std::string toml_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{:04X}", c);
        else out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

std::string toml_key(std::string_view key) {
  bool bare = !key.empty();
  for (const char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) {
      bare = false;
      break;
    }
  }
  return bare ? std::string(key) : toml_string(key);
}

}  // namespace tarnwick::core
