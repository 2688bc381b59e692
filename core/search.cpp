// Matching search terms against an item's texts without lower-cased copies.
#include "core/search.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>

namespace tarnwick::core {

namespace {

// Stands in for each byte of a broken sequence, so decoding always advances and malformed text can
// still be searched.
constexpr char32_t REPLACEMENT = 0xFFFD;

// Built at compile time: only 'A' to 'Z' change, so lead and continuation bytes of 0x80 and up map
// to themselves.
constexpr std::array<unsigned char, 256> ASCII_LOWER = [] {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  return table;
}();

// The character starting at `at` (at < text.size()) and its length; a broken
// sequence reads as one U+FFFD per byte.
std::size_t decode(std::string_view text, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b = byte(at);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t len = 0;
  char32_t value = 0;
  char32_t min = 0;
  // min is the smallest value each length may carry: E0 80 80 decodes to 0, below 0x800, and reads
  // as U+FFFD; C0 and C1 never lead.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, value = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, value = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, value = b & 0x07, min = 0x10000;
  } else {
    c = REPLACEMENT;
    return 1;
  }
  // A sequence cut short by the end of the text gives U+FFFD for its lead byte alone; its
  // remaining bytes are then read one by one.
  if (at + len > text.size()) {
    c = REPLACEMENT;
    return 1;
  }
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) {
      c = REPLACEMENT;
      return 1;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    c = REPLACEMENT;
    return 1;
  }
  c = value;
  return len;
}

// `c` in UTF-8 into `out`; its length.
std::size_t encode(char32_t c, char (&out)[4]) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Whether the term matches the text from the character starting at `at`.
bool matches_at(std::string_view text, std::size_t at, std::string_view term) {
  // Text and term advance together: an ASCII text byte is compared through the table, while any
  // other character is decoded and lowered, and each code point of its mapping is re-encoded and
  // compared with the next term bytes.
  std::size_t t = 0;
  while (t < term.size()) {
    if (at >= text.size()) return false;
    const unsigned char b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
      // A term byte of 0x80 or above never equals a lowered ASCII byte.
      if (static_cast<unsigned char>(term[t]) != ASCII_LOWER[b]) return false;
      ++at, ++t;
      continue;
    }
    char32_t c = 0;
    at += decode(text, at, c);
    char32_t lowered[3];
    const int count = lower_character(c, lowered);
    for (int k = 0; k < count; ++k) {
      if (t == term.size()) return true;  // the term ends inside this character's expansion
      char bytes[4];
      const std::size_t len = encode(lowered[k], bytes);
      if (term.size() - t < len || term.compare(t, len, std::string_view(bytes, len)) != 0) return false;
      t += len;
    }
  }
  return true;
}

bool occurs_in(std::string_view term, std::string_view text) {
  // An empty term occurs in any non-empty text and in no empty one.
  if (term.empty()) return !text.empty();
  const unsigned char first = static_cast<unsigned char>(term[0]);
  // ASCII text lowers to ASCII, so it can begin a match only when the term starts with ASCII;
  // non-ASCII characters are tried either way, since one like U+0130 lowers to a leading 'i'.
  const bool ascii_first = first < 0x80;
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
      // An ASCII character lower-cases to itself or its small letter.
      if (ascii_first && ASCII_LOWER[b] == first && matches_at(text, at, term)) return true;
      ++at;
      continue;
    }
    if (matches_at(text, at, term)) return true;
    char32_t c = 0;
    // The whole sequence is skipped, so a match never starts at a continuation byte.
    at += decode(text, at, c);
  }
  return false;
}

}  // namespace

int lower_character(char32_t c, char32_t (&out)[3]) {
  if (c < 0x80) {
    out[0] = ASCII_LOWER[c];
    return 1;
  }
  if (c == 0x130) {  // the one character whose full mapping on its own is longer than its simple one
    out[0] = U'i';
    out[1] = 0x307;
    return 2;
  }
  // u_tolower gives the simple mapping, returning the character itself when it has no lower-case
  // form.
  out[0] = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return 1;
}

bool search_matches(std::span<const std::string> terms, std::span<const std::string_view> texts) {
  if (terms.empty()) return true;
  if (texts.empty()) return false;
  // Different terms may match in different texts; the first term found in none ends the search.
  for (const std::string& term : terms) {
    bool found = false;
    for (const std::string_view text : texts) {
      if (occurs_in(term, text)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace tarnwick::core
