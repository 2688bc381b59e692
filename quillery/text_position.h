#pragma once
// Positions inside one line's UTF-8 text: character boundaries, grapheme
// clusters (UAX #29), words (UAX #29 word segments holding a letter or a
// digit) and white space. Every position is a byte offset into the text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillery {

// Whether `i` starts a character of `text` (or is its length).
constexpr bool is_char_boundary(std::string_view text, std::size_t i) {
  if (i >= text.size()) return i == text.size();
  return (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

// `i` moved into the text (at most its length) and back to the start of the
// character it falls in.
constexpr std::size_t floor_char_boundary(std::string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  while (i > 0 && !is_char_boundary(text, i)) --i;
  return i;
}

// Whether `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);
// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);

// `c` in UTF-8 appended to `out` (a Unicode scalar value).
void append_utf8(std::string& out, char32_t c);

// The character that starts at byte `i` (on a boundary, below the length)
// and its length in bytes.
struct CharAt {
  char32_t c = 0;
  std::size_t len = 1;
};
CharAt char_at(std::string_view text, std::size_t i);
// The start of the character that ends at `i` (on a boundary, above 0).
std::size_t prev_char_boundary(std::string_view text, std::size_t i);

// The Unicode White_Space property: U+0009-U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Byte length of the leading white space of `text`.
std::size_t leading_white_space_len(std::string_view text);

// The extended grapheme cluster boundaries of `text` in order: 0 first and
// the text length last (only 0 for an empty text).
void grapheme_boundaries(std::string_view text, std::vector<std::size_t>& out);
std::vector<std::size_t> grapheme_boundaries(std::string_view text);
// Number of grapheme clusters in `text`.
std::size_t grapheme_count(std::string_view text);

// A word: a UAX #29 word segment holding at least one Alphabetic or
// Numeric character.
struct WordRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const WordRange&, const WordRange&) = default;
};
std::vector<WordRange> words(std::string_view text);

// The start of the last word that starts before `i`, or 0.
std::size_t previous_word_start(std::string_view text, std::size_t i);
// The end of the first word that ends after `i`, or the text length.
std::size_t next_word_end(std::string_view text, std::size_t i);

}  // namespace quillery
