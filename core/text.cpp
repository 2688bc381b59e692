/*
 * UTF-8 helpers built on one strict decoder: decode_at accepts only well-formed sequences and, on
 * failure, reports how many bytes one U+FFFD should cover, which lossy_utf8 relies on, while
 * is_valid_utf8, trim_space and split_space walk text with it. decode_before steps backwards so
 * trim_space can cut the end. Case changes take a byte-wise ASCII path or go through ICU with the
 * root locale, after invalid input is repaired with lossy_utf8.
 */
#include "core/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/error.h"

namespace tarnwick::core {
namespace {

// Decodes one well-formed UTF-8 sequence at `i`; returns its length, 0 when the
// bytes there are not well-formed. Then `valid_prefix` (when given) is the
// length of the longest start of a sequence there, at least 1: the bytes that
// one U+FFFD stands for.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out, std::size_t* valid_prefix = nullptr) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  const unsigned char c = p[i];
  if (c < 0x80) {
    out = c;
    return 1;
  }
  std::size_t len = 0;
  // lo and hi bound the second byte only: narrowing them after E0, ED, F0 and F4 refuses overlong
  // forms, surrogates and values above U+10FFFF without decoding further, while later bytes take
  // the plain 80 to BF range.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c == 0xE0) len = 3, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) len = 3;
  else if (c == 0xED) len = 3, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) len = 3;
  else if (c == 0xF0) len = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) len = 4;
  else if (c == 0xF4) len = 4, hi = 0x8F;
  if (valid_prefix) *valid_prefix = 1;
  if (len == 0) return 0;
  char32_t v = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= n) return 0;
    const unsigned char b = p[i + k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
    // The prefix grows with each accepted continuation byte, so E2 82 followed by 'A' fails with a
    // prefix of 2, which lossy_utf8 turns into one U+FFFD followed by 'A'.
    if (valid_prefix) *valid_prefix = k + 1;
    v = (v << 6) | (b & 0x3F);
  }
  out = v;
  return len;
}

// The code point that ends just before `end` in valid UTF-8, and its length.
std::size_t decode_before(std::string_view s, std::size_t end, char32_t& out) {
  // Steps back over at most three continuation bytes to a candidate lead; if the sequence there
  // doesn't end exactly at `end`, the last byte counts as one U+FFFD of length 1, which is not
  // white space and so stops trimming.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
  const std::size_t len = decode_at(s, start, out);
  if (len != end - start) {
    out = 0xFFFD;
    return 1;
  }
  return len;
}

bool all_ascii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  char32_t c = 0;
  while (i < bytes.size()) {
    const std::size_t len = decode_at(bytes, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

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

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  // Each byte of 0x80 and up takes two bytes, so the extra quarter is only a first guess; 0xE9
  // becomes C3 A9.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string lower_unicode(std::string_view text) {
  // ASCII-only text takes the cheaper path, whose result equals full lower-casing for ASCII.
  if (all_ascii(text)) return lower_ascii(text);
  const std::string valid = is_valid_utf8(text) ? std::string(text) : lossy_utf8(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(valid);
  // With the root locale, 'I' always becomes 'i', whatever the user's language.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string upper_first_unicode(std::string_view text) {
  if (text.empty()) return {};
  const std::string valid = is_valid_utf8(text) ? std::string(text) : lossy_utf8(text);
  // The first character's bytes: its lead byte and the continuation bytes after it.
  std::size_t length = 1;
  while (length < valid.size() && (static_cast<unsigned char>(valid[length]) & 0xC0) == 0x80) ++length;
  icu::UnicodeString head = icu::UnicodeString::fromUTF8(std::string_view(valid).substr(0, length));
  // Only the head is upper-cased, so a one-to-many mapping such as 'ß' to 'SS' grows the head, and
  // the rest is appended unchanged from byte `length` on.
  head.toUpper(icu::Locale::getRoot());
  std::string out;
  head.toUTF8String(out);
  out.append(valid, length);
  return out;
}

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_space(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  char32_t c = 0;
  while (begin < end) {
    const std::size_t len = decode_at(text, begin, c);
    // An invalid sequence at the front stops trimming there.
    if (len == 0 || !is_unicode_space(c)) break;
    begin += len;
  }
  while (end > begin) {
    const std::size_t len = decode_before(text, end, c);
    if (!is_unicode_space(c)) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = std::string_view::npos;
  char32_t c = 0;
  while (i < text.size()) {
    std::size_t len = decode_at(text, i, c);
    // A byte that starts no valid sequence is taken as one U+FFFD, which is not space, so it joins
    // the current word and each broken byte is stepped over separately.
    if (len == 0) {
      len = 1;
      c = 0xFFFD;
    }
    if (is_unicode_space(c)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  // The last word may run to the end of the text with no space after it.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    std::size_t bad = 1;
    if (const std::size_t len = decode_at(bytes, i, c, &bad)) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      // One replacement for the longest broken start of a sequence.
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

}  // namespace tarnwick::core
