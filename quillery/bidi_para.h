#pragma once
// Bidirectional analysis (UAX #9) of one line of UTF-8 text. The algorithm
// runs over UTF-16; one index map per analysed text turns every position it
// reports back into a byte offset of the line, so callers only ever see
// byte offsets and one level per byte.
#include <unicode/utf8.h>

#include <algorithm>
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

// Decodes the character at byte `i` of `text` and its length in bytes; an
// ill-formed sequence reads as U+FFFD of the length ICU gives it.
struct DecodedChar {
  char32_t c;
  std::size_t len;
};
inline DecodedChar decode_utf8(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const unsigned char b = s[i];
  if (b < 0x80) return {b, 1};
  // ICU's macro wants 32-bit indices; a window of four bytes is enough.
  const std::int32_t len = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - i, 4));
  std::int32_t k = 0;
  UChar32 c = 0;
  U8_NEXT(s + i, k, len, c);
  if (c < 0) return {U'\uFFFD', static_cast<std::size_t>(k)};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(k)};
}

}  // namespace quillery
