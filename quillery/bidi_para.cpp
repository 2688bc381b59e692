/*
 * Runs ICU's bidirectional algorithm over one UTF-8 line and translates its UTF-16 results into
 * byte offsets and per-byte levels; it also provides the ICU class lookup, a UTF-8 decoding
 * fallback and rule L1. analyse first converts the text to UTF-16, recording each unit's byte
 * offset in utf16_to_byte_. It then hands the copy to ICU through the lazily opened bidi_ handle
 * and maps paragraph bounds and unit levels back through that table. The handle and both buffers
 * persist in a BidiAnalyzer between calls, move with it, and cannot be copied.
 */
#include "quillery/bidi_para.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "quillery/fatal.h"

namespace quillery {

// Requires i < text.size(). U8_NEXT advances k past the sequence and sets c negative when the
// sequence is ill-formed, so the replacement character still reports how many bytes to skip.
DecodedChar decode_utf8_slow(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  // ICU's macro wants 32-bit indices; a window of four bytes is enough.
  const std::int32_t len = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - i, 4));
  std::int32_t k = 0;
  UChar32 c = 0;
  U8_NEXT(s + i, k, len, c);
  if (c < 0) return {U'\uFFFD', static_cast<std::size_t>(k)};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(k)};
}

// Maps ICU's direction for c onto BidiClass case by case. Other neutrals, and any direction not
// listed, become ON.
BidiClass bidi_class(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT: return BidiClass::L;
    case U_RIGHT_TO_LEFT: return BidiClass::R;
    case U_RIGHT_TO_LEFT_ARABIC: return BidiClass::AL;
    case U_EUROPEAN_NUMBER: return BidiClass::EN;
    case U_EUROPEAN_NUMBER_SEPARATOR: return BidiClass::ES;
    case U_EUROPEAN_NUMBER_TERMINATOR: return BidiClass::ET;
    case U_ARABIC_NUMBER: return BidiClass::AN;
    case U_COMMON_NUMBER_SEPARATOR: return BidiClass::CS;
    case U_DIR_NON_SPACING_MARK: return BidiClass::NSM;
    case U_BOUNDARY_NEUTRAL: return BidiClass::BN;
    case U_BLOCK_SEPARATOR: return BidiClass::B;
    case U_SEGMENT_SEPARATOR: return BidiClass::S;
    case U_WHITE_SPACE_NEUTRAL: return BidiClass::WS;
    case U_LEFT_TO_RIGHT_EMBEDDING: return BidiClass::LRE;
    case U_LEFT_TO_RIGHT_OVERRIDE: return BidiClass::LRO;
    case U_RIGHT_TO_LEFT_EMBEDDING: return BidiClass::RLE;
    case U_RIGHT_TO_LEFT_OVERRIDE: return BidiClass::RLO;
    case U_POP_DIRECTIONAL_FORMAT: return BidiClass::PDF;
    case U_LEFT_TO_RIGHT_ISOLATE: return BidiClass::LRI;
    case U_RIGHT_TO_LEFT_ISOLATE: return BidiClass::RLI;
    case U_FIRST_STRONG_ISOLATE: return BidiClass::FSI;
    case U_POP_DIRECTIONAL_ISOLATE: return BidiClass::PDI;
    default: return BidiClass::ON;
  }
}

BidiAnalyzer::BidiAnalyzer() = default;

BidiAnalyzer::~BidiAnalyzer() {
  if (bidi_) ubidi_close(bidi_);
}

// exchange leaves other's handle null, so its destructor does not close the handle now owned here.
BidiAnalyzer::BidiAnalyzer(BidiAnalyzer&& other) noexcept
    : bidi_(std::exchange(other.bidi_, nullptr)),
      utf16_(std::move(other.utf16_)),
      utf16_to_byte_(std::move(other.utf16_to_byte_)) {}

// The handle held here is closed before taking other's. A self-move does nothing.
BidiAnalyzer& BidiAnalyzer::operator=(BidiAnalyzer&& other) noexcept {
  if (this != &other) {
    if (bidi_) ubidi_close(bidi_);
    bidi_ = std::exchange(other.bidi_, nullptr);
    utf16_ = std::move(other.utf16_);
    utf16_to_byte_ = std::move(other.utf16_to_byte_);
  }
  return *this;
}

void BidiAnalyzer::analyse(std::string_view text, std::optional<std::uint8_t> base,
                           std::vector<BidiParagraph>& paragraphs, std::vector<std::uint8_t>& levels) {
  paragraphs.clear();
  levels.clear();
  if (text.empty()) return;
  // Every byte starts at the parity of the requested level, or 0 when none is given, so the
  // fallback path below still returns usable levels.
  const std::uint8_t fallback_level = base.value_or(0) & 1;
  levels.resize(text.size(), fallback_level);

  // UTF-16 copy with the byte offset of every unit.
  utf16_.clear();
  utf16_to_byte_.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, len] = decode_utf8(text, i);
    push_utf16(c, i, utf16_, utf16_to_byte_);
    i += len;
  }
  // The closing entry is the text length. A paragraph limit, or the end of the last character,
  // lies one past the last unit and so still maps to a byte offset.
  utf16_to_byte_.push_back(static_cast<std::uint32_t>(text.size()));

  UErrorCode status = U_ZERO_ERROR;
  // The handle is opened on first use and kept for later calls.
  if (!bidi_) {
    bidi_ = ubidi_open();
    if (!bidi_) fatal("out of memory opening the bidirectional analysis");
  }
  // ICU takes a signed 32-bit length and the map holds 32-bit offsets, so longer texts skip the
  // analysis.
  const bool too_long = utf16_.size() > static_cast<std::size_t>(INT32_MAX) || text.size() > UINT32_MAX;
  if (!too_long) {
    // Without base, UBIDI_DEFAULT_LTR lets ICU take each paragraph's level from its first strong
    // character, and left-to-right when there is none.
    const UBiDiLevel para_level = base ? static_cast<UBiDiLevel>(*base & 1) : UBIDI_DEFAULT_LTR;
    ubidi_setPara(bidi_, reinterpret_cast<const UChar*>(utf16_.data()), static_cast<std::int32_t>(utf16_.size()),
                  para_level, nullptr, &status);
  }
  const UBiDiLevel* unit_levels = nullptr;
  std::int32_t count = 0;
  if (!too_long && U_SUCCESS(status)) {
    unit_levels = ubidi_getLevels(bidi_, &status);
    count = ubidi_countParagraphs(bidi_);
  }
  if (too_long || U_FAILURE(status) || unit_levels == nullptr || count <= 0) {
    // The analysis could not run (text beyond the algorithm's limits): the
    // whole text is one paragraph at the requested level.
    paragraphs.push_back({0, text.size(), fallback_level});
    return;
  }

  for (std::int32_t p = 0; p < count; ++p) {
    std::int32_t start = 0, limit = 0;
    UBiDiLevel level = 0;
    ubidi_getParagraphByIndex(bidi_, p, &start, &limit, &level, &status);
    // A failure stops the loop and keeps the paragraphs already found.
    if (U_FAILURE(status)) break;
    paragraphs.push_back({utf16_to_byte_[static_cast<std::size_t>(start)],
                          utf16_to_byte_[static_cast<std::size_t>(limit)], static_cast<std::uint8_t>(level)});
  }
  // Every byte takes the level of the first UTF-16 unit of its character.
  const std::size_t units = utf16_.size();
  // A supplementary character has two units with the same byte offset, and the inner loop skips
  // the second. Example: a four-byte character at byte 2 gives units u and u+1 mapped to 2 and
  // unit u+2 mapped to 6, so bytes 2 to 5 take unit_levels[u]. An ill-formed sequence read as one
  // U+FFFD likewise spreads one level over all its bytes.
  for (std::size_t u = 0; u < units;) {
    const std::size_t b0 = utf16_to_byte_[u];
    std::size_t next = u + 1;
    while (next < units && utf16_to_byte_[next] == b0) ++next;
    const std::size_t b1 = utf16_to_byte_[next];
    std::fill(levels.begin() + static_cast<std::ptrdiff_t>(b0), levels.begin() + static_cast<std::ptrdiff_t>(b1),
              static_cast<std::uint8_t>(unit_levels[u]));
    u = next;
  }
}

void apply_rule_l1(std::string_view text, std::uint8_t paragraph_level, std::span<std::uint8_t> levels) {
  // none marks that no run of whitespace or isolate marks is pending.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t r = 0;  // pending reset start
  // n bounds both inputs, so a shorter levels is never written past its end.
  const std::size_t n = std::min(text.size(), levels.size());
  for (std::size_t i = 0; i < n;) {
    const auto [c, len] = decode_utf8(text, i);
    switch (bidi_class(c)) {
      // Boundary neutrals and embedding controls neither open nor close a pending run, so they are
      // reset together with the whitespace around them.
      case BidiClass::BN:
      case BidiClass::LRE:
      case BidiClass::LRO:
      case BidiClass::PDF:
      case BidiClass::RLE:
      case BidiClass::RLO:
        break;
      // Whitespace and isolate marks open a run unless one is already pending.
      case BidiClass::WS:
      case BidiClass::FSI:
      case BidiClass::LRI:
      case BidiClass::RLI:
      case BidiClass::PDI:
        if (r == none) r = i;
        break;
      case BidiClass::B:
      // A separator resets the pending run plus its own bytes, clipped to n. Example for "a b"
      // then a tab: the space at 1 opens a run and b at 2 closes it. The tab at 3 then opens a run
      // and resets [3,4).
      case BidiClass::S: {
        if (r == none) r = i;
        const std::size_t to = std::min(i + len, n);
        std::fill(levels.begin() + static_cast<std::ptrdiff_t>(r), levels.begin() + static_cast<std::ptrdiff_t>(to),
                  paragraph_level);
        r = none;
        break;
      }
      // Any other class ends the pending run without resetting it.
      default:
        r = none;
        break;
    }
    i += len;
  }
  // A run still open at the end is trailing whitespace and is reset through byte n.
  if (r != none) {
    std::fill(levels.begin() + static_cast<std::ptrdiff_t>(r), levels.begin() + static_cast<std::ptrdiff_t>(n),
              paragraph_level);
  }
}

}  // namespace quillery
