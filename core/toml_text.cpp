/*
 * Produces TOML fragments for writers with a fixed layout. A key is written bare when every byte
 * is allowed in a bare key, else quoted like any string. A string is first checked as UTF-8 by a
 * local validator and then escaped byte by byte. Integers are checked against the signed 64-bit
 * range TOML allows.
 */
#include "core/toml_text.h"

#include <limits>

#include <fmt/format.h>

namespace tarnwick::core {
namespace {

// Whether `s` is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    // Lead bytes C0, C1 and F5 up, and stray continuation bytes, are refused here; a two-byte form
    // led by C2 or above can't be overlong, so only three- and four-byte values need the range
    // check below.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

bool is_bare_toml_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::expected<std::string, std::string> toml_key_text(std::string_view key) {
  if (is_bare_toml_key(key)) return std::string(key);
  return toml_string_text(key);
}

std::expected<std::string, std::string> toml_string_text(std::string_view text) {
  if (!valid_utf8(text)) return std::unexpected(std::string("a string is not valid UTF-8"));
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::expected<std::string, std::string> toml_integer_text(std::uint64_t value) {
  // 2^63 is one above the largest TOML integer, so it fails here.
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(fmt::format("the integer {} is out of range", value));
  }
  return fmt::format("{}", value);
}

}  // namespace tarnwick::core
