/*
 * Implements the byte-offset text helpers. A strict UTF-8 decoder underlies the validity check,
 * sanitising and character lookup. Grapheme and word positions come from break iterators, one per
 * kind and thread, each reset for every new text. A word is a word segment holding at least one
 * letter or number, and the previous and next word lookups rebuild the whole word list on every
 * call.
 */
#include "quillery/text_position.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "quillery/breaks.h"

namespace quillery {

namespace {

// One decoding step: the character (U+FFFD on failure), how many bytes it consumed, and whether
// the sequence was well-formed.
struct Decoded {
  char32_t c;
  std::size_t len;
  bool ok;
};

// Decodes one character at `i`; an ill-formed sequence gives U+FFFD over
// its maximal valid prefix (at least one byte).
Decoded decode(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  char32_t c = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // The lead byte sets how many continuation bytes follow and narrows the range of the first one:
  // E0 needs A0-BF (no overlong forms), ED needs 80-9F (no surrogates), F0 needs 90-BF and F4
  // needs 80-8F (nothing above U+10FFFF).
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5-FF and stray continuation bytes cannot start a character, so a single byte is
    // replaced.
    return {0xFFFD, 1, false};
  }
  std::size_t len = 1;
  for (std::size_t k = 0; k < need; ++k) {
    // A cut-off or broken sequence consumes only the bytes accepted so far, and the offending byte
    // is decoded afresh: E2 82 41 gives U+FFFD of length 2, then 'A'.
    if (i + len >= s.size()) return {0xFFFD, len, false};
    const auto b = static_cast<unsigned char>(s[i + len]);
    const unsigned char l = k == 0 ? lo : 0x80;
    const unsigned char h = k == 0 ? hi : 0xBF;
    if (b < l || b > h) return {0xFFFD, len, false};
    c = (c << 6) | (b & 0x3F);
    ++len;
  }
  return {c, len, true};
}

}  // namespace

// The caller passes a scalar value, as the header requires; the byte count is chosen from the
// value's size alone, e.g. U+20AC (below 0x10000) gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// ASCII is tested directly; any other character counts if ICU gives it the Alphabetic property or
// a numeric general category (Nd, Nl or No).
bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// One iterator per kind and thread, pointed at each new text: opening one
// costs far more than resetting it.
BreakIter& break_iter(BreakKind kind) {
  // A walk of one kind resets the iterator this returns, so a segment callback must not start
  // another walk of the same kind on this thread.
  thread_local BreakIter graphemes(BreakKind::Grapheme);
  thread_local BreakIter word_segments(BreakKind::Word);
  return kind == BreakKind::Grapheme ? graphemes : word_segments;
}

// Calls `f(start, end)` for each segment of the given kind.
template <typename F>
void for_each_segment(BreakKind kind, std::string_view text, F&& f) {
  // An empty text reports no segment, so grapheme_boundaries then gives just {0} and
  // grapheme_count gives 0.
  if (text.empty()) return;
  BreakIter& it = break_iter(kind);
  it.reset(text);
  std::size_t prev = 0;
  for (std::size_t b = it.next(); b != BreakIter::npos; b = it.next()) {
    // Breaks that do not move past the previous one, such as a break at 0, are skipped so no empty
    // segment is reported.
    if (b <= prev) continue;
    f(prev, b);
    prev = b;
  }
  // Whatever follows the iterator's last break is reported as a final segment, so the segments
  // cover the text up to its end.
  if (prev < text.size()) f(prev, text.size());
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII bytes skip the decoder.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode(text, i);
    if (!d.ok) return false;
    i += d.len;
  }
  return true;
}

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (d.ok) {
      // Well-formed sequences are copied byte for byte; each ill-formed stretch the decoder stops
      // on becomes one three-byte U+FFFD, so a lone FF byte turns into EF BF BD and the output can
      // grow.
      out.append(text.substr(i, d.len));
    } else {
      append_utf8(out, 0xFFFD);
    }
    i += d.len;
  }
  return out;
}

CharAt char_at(std::string_view text, std::size_t i) {
  // Past the end gives character 0 with length 0; an ill-formed byte gives U+FFFD with the length
  // the decoder consumed, at least 1.
  if (i >= text.size()) return {0, 0};
  const Decoded d = decode(text, i);
  return {d.c, d.len};
}

std::size_t prev_char_boundary(std::string_view text, std::size_t i) {
  if (i == 0) return 0;
  // An i inside a character first moves to that character's start, then the scan steps back over
  // continuation bytes: in "aé" (61 C3 A9), i=3 stays 3, steps to 2, then stops at 1.
  i = floor_char_boundary(text, i);
  if (i == 0) return 0;
  --i;
  while (i > 0 && !is_char_boundary(text, i)) --i;
  return i;
}

std::size_t leading_white_space_len(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const CharAt ch = char_at(text, i);
    // An ill-formed byte decodes to U+FFFD, which is not white space, so it ends the scan.
    if (!is_white_space(ch.c)) break;
    i += ch.len;
  }
  return i;
}

void grapheme_boundaries(std::string_view text, std::vector<std::size_t>& out) {
  out.clear();
  // 0 goes in before segmenting so the list starts there even for an empty text; each segment then
  // adds its end.
  out.push_back(0);
  for_each_segment(BreakKind::Grapheme, text, [&](std::size_t, std::size_t end) { out.push_back(end); });
}

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  grapheme_boundaries(text, out);
  return out;
}

std::size_t grapheme_count(std::string_view text) {
  std::size_t n = 0;
  for_each_segment(BreakKind::Grapheme, text, [&](std::size_t, std::size_t) { ++n; });
  return n;
}

std::vector<WordRange> words(std::string_view text) {
  std::vector<WordRange> out;
  // A segment is kept as soon as one of its characters is alphanumeric, so space and punctuation
  // segments drop out: "it's ok" gives [0,4) and [5,7).
  for_each_segment(BreakKind::Word, text, [&](std::size_t start, std::size_t end) {
    for (std::size_t i = start; i < end;) {
      const CharAt ch = char_at(text, i);
      if (is_alphanumeric(ch.c)) {
        out.push_back({start, end});
        return;
      }
      i += ch.len;
    }
  });
  return out;
}

std::size_t previous_word_start(std::string_view text, std::size_t i) {
  std::size_t found = 0;
  // Words come in text order, so the scan stops at the first word starting at or after i; if none
  // starts before i, 0 is returned.
  for (const WordRange& w : words(text)) {
    if (w.start >= i) break;
    found = w.start;
  }
  return found;
}

std::size_t next_word_end(std::string_view text, std::size_t i) {
  // The first word ending past i wins, even when i lies before its start: in "ab cd", i=2 skips
  // [0,2) and returns 5; with no such word the text length is returned.
  for (const WordRange& w : words(text)) {
    if (w.end > i) return w.end;
  }
  return text.size();
}

}  // namespace quillery
