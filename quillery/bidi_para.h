#pragma once
// Bidirectional analysis (UAX #9) of one line of UTF-8 text. The algorithm
// runs over UTF-16; one index map per analysed text turns every position it
// reports back into a byte offset of the line, so callers only ever see
// byte offsets and one level per byte.
#include <unicode/utf16.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct UBiDi;

namespace quillery {

// One paragraph of a line: a byte range and its resolved base level.
struct BidiParagraph {
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint8_t level = 0;
  friend bool operator==(const BidiParagraph&, const BidiParagraph&) = default;
};

// The bidirectional class of a character as the Unicode data gives it,
// before the algorithm resolves it. Values follow the order of the classes
// in the Unicode character database's short names.
enum class BidiClass : std::uint8_t {
  L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON, LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI,
};
BidiClass bidi_class(char32_t c);

// Reusable analysis state: the algorithm's own storage, the UTF-16 copy of
// the text and the index map are kept between calls, so analysing lines of
// similar length allocates nothing.
class BidiAnalyzer {
 public:
  BidiAnalyzer();
  ~BidiAnalyzer();
  BidiAnalyzer(BidiAnalyzer&& other) noexcept;
  BidiAnalyzer& operator=(BidiAnalyzer&& other) noexcept;
  BidiAnalyzer(const BidiAnalyzer&) = delete;
  BidiAnalyzer& operator=(const BidiAnalyzer&) = delete;

  // Runs UAX #9 over `text` with the default paragraph level `base`: none to
  // take each paragraph's level from its text (rules P2 and P3), else 0 or 1.
  // `paragraphs` receives the paragraphs in order (none for an empty text),
  // `levels` one level per byte of `text` (the level of the character the
  // byte belongs to). Ill-formed UTF-8 is analysed as U+FFFD per bad
  // sequence. Both lists are emptied first; their storage is reused.
  void analyse(std::string_view text, std::optional<std::uint8_t> base, std::vector<BidiParagraph>& paragraphs,
               std::vector<std::uint8_t>& levels);

 private:
  UBiDi* bidi_ = nullptr;
  std::vector<char16_t> utf16_;
  std::vector<std::uint32_t> utf16_to_byte_;  // one entry per UTF-16 unit, plus the text length
};

// Rule L1 applied over a whole line: segment and paragraph separators, the
// whitespace and isolate marks before them, and those at the end of the
// text get `paragraph_level`. `levels` holds one level per byte of `text`.
void apply_rule_l1(std::string_view text, std::uint8_t paragraph_level, std::span<std::uint8_t> levels);

struct DecodedChar {
  char32_t c;
  std::size_t len;
};

// Decodes the character at byte `i` of `text` and its length in bytes; an
// ill-formed sequence reads as U+FFFD of the length ICU gives it. The slow
// form reads every sequence through ICU; the inline one reads the common
// well-formed sequences itself.
DecodedChar decode_utf8_slow(std::string_view text, std::size_t i);
inline DecodedChar decode_utf8(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data()) + i;
  const std::size_t left = text.size() - i;
  const unsigned b = s[0];
  if (b < 0x80) return {b, 1};
  if (b >= 0xC2 && b <= 0xDF && left >= 2 && (s[1] & 0xC0) == 0x80) {
    return {static_cast<char32_t>(((b & 0x1F) << 6) | (s[1] & 0x3F)), 2};
  }
  if (b >= 0xE0 && b <= 0xEF && left >= 3 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
    const char32_t c = ((b & 0x0F) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
  }
  return decode_utf8_slow(text, i);
}

// Appends `c` to a UTF-16 copy of a text, and the byte offset `at` of the
// character to that copy's list of offsets, once per unit.
inline void push_utf16(char32_t c, std::size_t at, std::vector<char16_t>& utf16,
                       std::vector<std::uint32_t>& utf16_to_byte) {
  const auto offset = static_cast<std::uint32_t>(at);
  if (c <= 0xFFFF) {
    utf16.push_back(static_cast<char16_t>(c));
    utf16_to_byte.push_back(offset);
  } else {
    utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
    utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    utf16_to_byte.push_back(offset);
    utf16_to_byte.push_back(offset);
  }
}

}  // namespace quillery
