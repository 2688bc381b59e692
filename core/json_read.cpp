/*
 * A pull-style JSON reader over a borrowed byte view, driven by its callers rather than building a
 * tree. The cursor index_ moves forward through the bytes. depth_ and firsts_ track the open
 * arrays and objects, with firsts_ recording per level whether the next item would be the first.
 * Objects are read with begin_object, then a loop of next_member, read_key (or read_u32_key or
 * read_field_name), read_colon and a value, then end_object. Arrays follow the same shape with
 * next_element and end_array. Errors record a line and a column, which at computes only when an
 * error is made.
 */
#include "core/json_read.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

#include "core/text.h"

namespace tarnwick::core {
namespace {

// enter refuses a 128th level of nesting. skip(true) applies the same limit, counting the levels
// it opens itself on top of depth_.
constexpr int MAX_DEPTH = 127;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A float as the messages show it: always with a decimal point when finite.
std::string float_text(double value) {
  // fmt prints 3.0 as "3", so ".0" is added to give "3.0". Texts such as "1e+20" or "inf" already
  // have an exponent, or are not finite, and stay as they are.
  std::string text = fmt::format("{}", value);
  if (std::isfinite(value) && text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string JsonError::text() const { return fmt::format("{} at line {} column {}", message, line, column); }

// Escapes like quoted_name, except that every byte at or above 0x80, C1 controls included, is
// copied unchanged.
std::string json_unexpected_string(std::string_view text) {
  std::string out = "string \"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

JsonReader::JsonReader(std::string_view bytes) : bytes_(bytes) {}

JsonError JsonReader::at(std::size_t index, std::string message) {
  if (index < counted_index_) {
    counted_index_ = 0;
    counted_line_ = 1;
    counted_line_start_ = 0;
  }
  const char* base = bytes_.data();
  std::size_t from = counted_index_;
  while (from < index) {
    const void* nl = std::memchr(base + from, '\n', index - from);
    if (!nl) break;
    from = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
    ++counted_line_;
    counted_line_start_ = from;
  }
  counted_index_ = index;
  return JsonError{std::move(message), counted_line_, index - counted_line_start_};
}

// index_ usually sits just after the byte that was consumed and found wrong, so the column counts
// through that byte.
JsonError JsonReader::error(std::string message) { return at(index_, std::move(message)); }

// peek leaves index_ on the byte it has not consumed. The +1 makes the column count through that
// byte, matching error after a consume, and clamping to the size keeps an error at end of input
// within range.
JsonError JsonReader::peek_error(std::string message) {
  return at(std::min(bytes_.size(), index_ + 1), std::move(message));
}

// Whitespace is consumed for good, but the byte returned is not.
std::optional<char> JsonReader::peek() {
  while (index_ < bytes_.size() && is_space(bytes_[index_])) ++index_;
  if (index_ == bytes_.size()) return std::nullopt;
  return bytes_[index_];
}

JsonStatus JsonReader::finish() {
  // Only whitespace may follow the top-level value.
  if (peek()) return std::unexpected(peek_error("trailing characters"));
  return {};
}

// The caller has already consumed the first letter. A wrong byte is consumed before the error is
// made, so the column points past it.
JsonStatus JsonReader::parse_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a value"));
    if (bytes_[index_++] != expected) return std::unexpected(error("expected ident"));
  }
  return {};
}

JsonStatus JsonReader::parse_hex4(std::uint16_t& out) {
  // On short input the cursor jumps to the end, so the error points there. On a bad digit all four
  // bytes are skipped before reporting.
  if (bytes_.size() - index_ < 4) {
    index_ = bytes_.size();
    return std::unexpected(error("EOF while parsing a string"));
  }
  int value = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = hex_value(bytes_[index_ + k]);
    if (digit < 0) {
      index_ += 4;
      return std::unexpected(error("invalid escape"));
    }
    value = value * 16 + digit;
  }
  index_ += 4;
  out = static_cast<std::uint16_t>(value);
  return {};
}

// After the opening quote; decodes escapes into `out` and checks that the
// text is UTF-8.
JsonStatus JsonReader::parse_string(std::string& out) {
  // Invalid UTF-8 is only recorded while scanning. The error comes at the closing quote, so other
  // errors later in the string take precedence. Only raw runs are checked: bytes made by escapes
  // come from append_utf8. A multi-byte sequence cannot span an escape, because the escape's
  // backslash is ASCII.
  bool valid = true;
  for (;;) {
    const std::size_t start = index_;
    while (index_ < bytes_.size()) {
      const auto c = static_cast<unsigned char>(bytes_[index_]);
      // Stops at the closing quote, at an escape, or at a raw control byte, which JSON does not
      // allow inside strings.
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    const std::string_view run = bytes_.substr(start, index_ - start);
    if (valid && !is_valid_utf8(run)) valid = false;
    out.append(run);
    if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a string"));
    const char c = bytes_[index_++];
    if (c == '"') {
      if (!valid) return std::unexpected(error("invalid unicode code point"));
      return {};
    }
    if (c != '\\') return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
    if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a string"));
    const char escape = bytes_[index_++];
    switch (escape) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        std::uint16_t first = 0;
        if (auto s = parse_hex4(first); !s) return s;
        char32_t code = first;
        // A code unit from DC00 to DFFF cannot start a pair, so it is refused when it comes first.
        if (first >= 0xDC00 && first <= 0xDFFF) return std::unexpected(error("lone leading surrogate in hex escape"));
        if (first >= 0xD800 && first <= 0xDBFF) {
          for (const char expected : {'\\', 'u'}) {
            if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a string"));
            if (bytes_[index_++] != expected) return std::unexpected(error("unexpected end of hex escape"));
          }
          std::uint16_t second = 0;
          if (auto s = parse_hex4(second); !s) return s;
          if (second < 0xDC00 || second > 0xDFFF) {
            return std::unexpected(error("lone leading surrogate in hex escape"));
          }
          code = ((static_cast<char32_t>(first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000;
        }
        append_utf8(out, code);
        break;
      }
      default: return std::unexpected(error("invalid escape"));
    }
  }
}

JsonStatus JsonReader::skip_string() {
  for (;;) {
    while (index_ < bytes_.size()) {
      const auto c = static_cast<unsigned char>(bytes_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a string"));
    const char c = bytes_[index_];
    if (c == '"') {
      ++index_;
      return {};
    }
    if (c != '\\') return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
    ++index_;
    if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a string"));
    const char escape = bytes_[index_++];
    if (escape == 'u') {
      std::uint16_t ignored = 0;
      if (auto s = parse_hex4(ignored); !s) return s;
    } else if (!std::strchr("\"\\/bfnrt", escape) || escape == 0) {
      return std::unexpected(error("invalid escape"));
    }
  }
}

// Precondition: the byte at index_ exists and is '-' or a digit, as callers check by peeking
// first. Integers that fit in 64 bits stay exact. Anything with a fraction or an exponent, or with
// too many digits, is re-read from the start as a double.
JsonStatus JsonReader::parse_number(Number& out) {
  const std::size_t start = index_;
  bool positive = true;
  if (bytes_[index_] == '-') {
    positive = false;
    ++index_;
  }
  if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a value"));
  const char first = bytes_[index_++];
  std::uint64_t significand = 0;
  bool overflow = false;
  if (first == '0') {
    // A leading zero cannot be followed by another digit, so "01" is refused.
    if (index_ < bytes_.size() && is_digit(bytes_[index_])) return std::unexpected(peek_error("invalid number"));
  } else if (is_digit(first)) {
    significand = static_cast<std::uint64_t>(first - '0');
    while (index_ < bytes_.size() && is_digit(bytes_[index_])) {
      const auto digit = static_cast<std::uint64_t>(bytes_[index_] - '0');
      // The check keeps significand * 10 + digit at or below UINT64_MAX: 18446744073709551615
      // still fits, while 18446744073709551616 sets overflow and makes the number a float.
      if (!overflow && (significand > (UINT64_MAX - digit) / 10)) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      ++index_;
    }
  } else {
    return std::unexpected(error("invalid number"));
  }
  bool is_float = overflow;
  if (index_ < bytes_.size() && bytes_[index_] == '.') {
    is_float = true;
    ++index_;
    const std::size_t digits = index_;
    while (index_ < bytes_.size() && is_digit(bytes_[index_])) ++index_;
    if (index_ == digits) {
      if (index_ == bytes_.size()) return std::unexpected(peek_error("EOF while parsing a value"));
      return std::unexpected(peek_error("invalid number"));
    }
  }
  std::int64_t exponent = 0;
  if (index_ < bytes_.size() && (bytes_[index_] == 'e' || bytes_[index_] == 'E')) {
    is_float = true;
    ++index_;
    bool negative_exponent = false;
    if (index_ < bytes_.size() && (bytes_[index_] == '+' || bytes_[index_] == '-')) {
      negative_exponent = bytes_[index_] == '-';
      ++index_;
    }
    if (index_ == bytes_.size()) return std::unexpected(error("EOF while parsing a value"));
    // The byte is consumed before the test so that an error points past it. On success the cursor
    // steps back and the loop reads that digit.
    if (!is_digit(bytes_[index_++])) return std::unexpected(error("invalid number"));
    --index_;
    while (index_ < bytes_.size() && is_digit(bytes_[index_])) {
      // The exponent stops growing once it passes 100000. It cannot overflow, yet it stays large
      // enough to decide out-of-range cases below.
      if (exponent < 100000) exponent = exponent * 10 + (bytes_[index_] - '0');
      ++index_;
    }
    if (negative_exponent) exponent = -exponent;
  }
  // A positive integer is Unsigned. "-0" becomes a Float of -0.0. Negatives down to -2^63 are
  // Signed (-9223372036854775808 included). Larger negative magnitudes become a Float.
  if (!is_float) {
    if (positive) {
      out = Number{Number::Unsigned, significand, 0, 0};
    } else if (significand == 0) {
      out = Number{Number::Float, 0, 0, -0.0};
    } else if (significand <= (std::uint64_t{1} << 63)) {
      out = Number{Number::Signed, 0, static_cast<std::int64_t>(0 - significand), 0};
    } else {
      out = Number{Number::Float, 0, 0, -static_cast<double>(significand)};
    }
    return {};
  }
  const char* begin = bytes_.data() + start;
  const char* end = bytes_.data() + index_;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the first is refused, the second is zero.
    const std::string_view text(begin, static_cast<std::size_t>(end - begin));
    // from_chars leaves value unchanged when the result is out of range, so the sign of the
    // decimal magnitude decides. For "1e400" the leading digit stands alone before the exponent:
    // magnitude 1, 1 + 400 > 0, refused. For "0.001e-400" the digit is two places after the point:
    // magnitude -2, -402, becomes zero. The leading '-' of a negative number is not one of the
    // digits searched for.
    std::size_t digit = text.find_first_of("123456789");
    const std::size_t point = text.find('.');
    const std::size_t mantissa_end = text.find_first_of("eE");
    const std::size_t integer_end = std::min(point, mantissa_end);
    std::int64_t magnitude = 0;
    if (digit != std::string_view::npos && digit < mantissa_end) {
      magnitude = digit < integer_end ? static_cast<std::int64_t>(integer_end - digit)
                                      : -static_cast<std::int64_t>(digit - point - 1);
    }
    if (magnitude + exponent > 0) return std::unexpected(error("number out of range"));
    value = positive ? 0.0 : -0.0;
  } else if (ec != std::errc() || ptr != end) {
    return std::unexpected(error("invalid number"));
  }
  // Any infinite result is refused as well.
  if (std::isinf(value)) return std::unexpected(error("number out of range"));
  out = Number{Number::Float, 0, 0, value};
  return {};
}

// The offending value is consumed in order to describe it, so the error points past it. A syntax
// error inside that value is returned instead of the type error. For '[' and '{' nothing is
// consumed.
JsonError JsonReader::invalid_type(std::string_view expecting) {
  const auto c = peek();
  std::string found;
  if (!c) return peek_error("expected value");
  switch (*c) {
    case 'n':
      ++index_;
      if (auto s = parse_ident("ull"); !s) return s.error();
      found = "null";
      break;
    case 't':
      ++index_;
      if (auto s = parse_ident("rue"); !s) return s.error();
      found = "boolean `true`";
      break;
    case 'f':
      ++index_;
      if (auto s = parse_ident("alse"); !s) return s.error();
      found = "boolean `false`";
      break;
    case '"': {
      ++index_;
      std::string text;
      if (auto s = parse_string(text); !s) return s.error();
      found = json_unexpected_string(text);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      if (*c != '-' && !is_digit(*c)) return peek_error("expected value");
      Number n;
      if (auto s = parse_number(n); !s) return s.error();
      found = n.kind == Number::Unsigned ? fmt::format("integer `{}`", n.u)
              : n.kind == Number::Signed ? fmt::format("integer `{}`", n.i)
                                         : fmt::format("floating point `{}`", float_text(n.f));
    }
  }
  return error(fmt::format("invalid type: {}, expected {}", found, expecting));
}

// Precondition: peek has found '[' or '{'. The bracket is consumed, and firsts_ is resized so that
// its size always equals depth_, with the new level's flag set to true.
JsonStatus JsonReader::enter() {
  if (depth_ + 1 > MAX_DEPTH) return std::unexpected(peek_error("recursion limit exceeded"));
  ++depth_;
  ++index_;
  firsts_.resize(static_cast<std::size_t>(depth_));
  firsts_.back() = true;
  return {};
}

JsonStatus JsonReader::read_string(std::string& out, std::string_view expecting) {
  const auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c != '"') return std::unexpected(invalid_type(expecting));
  ++index_;
  out.clear();
  return parse_string(out);
}

// On EOF, peek's empty optional does not equal 'n', so read_string reports the EOF.
JsonStatus JsonReader::read_optional_string(std::optional<std::string>& out, std::string_view expecting) {
  if (peek() == 'n') {
    ++index_;
    if (auto s = parse_ident("ull"); !s) return s;
    out.reset();
    return {};
  }
  std::string text;
  if (auto s = read_string(text, expecting); !s) return s;
  out = std::move(text);
  return {};
}

// Returns true when a null was consumed. Otherwise only whitespace is consumed, and the caller
// reads the value itself.
JsonResult<bool> JsonReader::take_null() {
  if (peek() != 'n') return false;
  ++index_;
  if (auto s = parse_ident("ull"); !s) return std::unexpected(std::move(s.error()));
  return true;
}

JsonStatus JsonReader::read_bool(bool& out) {
  const auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c == 't' || *c == 'f') {
    ++index_;
    out = *c == 't';
    return parse_ident(out ? "rue" : "alse");
  }
  return std::unexpected(invalid_type("a boolean"));
}

// A negative integer is an "invalid value". Floats, including "-0" and integers too large for 64
// bits, are an "invalid type": "-0" reports floating point `-0.0`.
JsonStatus JsonReader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expecting) {
  const auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c != '-' && !is_digit(*c)) return std::unexpected(invalid_type(expecting));
  Number n;
  if (auto s = parse_number(n); !s) return s;
  switch (n.kind) {
    case Number::Unsigned:
      if (n.u > max) return std::unexpected(error(fmt::format("invalid value: integer `{}`, expected {}", n.u, expecting)));
      out = n.u;
      return {};
    case Number::Signed:
      return std::unexpected(error(fmt::format("invalid value: integer `{}`, expected {}", n.i, expecting)));
    default:
      return std::unexpected(error(fmt::format("invalid type: floating point `{}`, expected {}", float_text(n.f), expecting)));
  }
}

// A value above UINT32_MAX, such as 4294967296, is refused by read_unsigned, so the cast cannot
// truncate.
JsonStatus JsonReader::read_u32(std::uint32_t& out) {
  std::uint64_t value = 0;
  if (auto s = read_unsigned(value, UINT32_MAX, "u32"); !s) return s;
  out = static_cast<std::uint32_t>(value);
  return {};
}

JsonStatus JsonReader::read_u64(std::uint64_t& out) { return read_unsigned(out, UINT64_MAX, "u64"); }

JsonStatus JsonReader::skip_value() { return skip(false); }
JsonStatus JsonReader::check_value() { return skip(true); }

// limited is true only for check_value, which applies the depth limit counted from depth_.
// skip_value has no limit, and its iteration keeps deep input from exhausting the stack.
JsonStatus JsonReader::skip(bool limited) {
  // Iterative: `open` holds the brackets of the arrays and objects entered.
  std::vector<char> open;
  for (;;) {
    // A value.
    auto c = peek();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    bool opened = false;
    switch (*c) {
      case 'n': ++index_; if (auto s = parse_ident("ull"); !s) return s; break;
      case 't': ++index_; if (auto s = parse_ident("rue"); !s) return s; break;
      case 'f': ++index_; if (auto s = parse_ident("alse"); !s) return s; break;
      case '"': ++index_; if (auto s = skip_string(); !s) return s; break;
      case '[':
      case '{':
        if (limited && depth_ + static_cast<int>(open.size()) + 1 > MAX_DEPTH) {
          return std::unexpected(peek_error("recursion limit exceeded"));
        }
        ++index_;
        open.push_back(*c);
        opened = true;
        break;
      default: {
        if (*c != '-' && !is_digit(*c)) return std::unexpected(peek_error("expected value"));
        Number ignored;
        if (auto s = parse_number(ignored); !s) return s;
      }
    }
    // What follows: closing brackets, then a comma before the next value.
    bool after_value = !opened;
    for (;;) {
      if (open.empty()) return {};
      const char frame = open.back();
      c = peek();
      if (!c) return std::unexpected(peek_error(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object"));
      if (*c == (frame == '[' ? ']' : '}')) {
        ++index_;
        open.pop_back();
        after_value = true;
        continue;
      }
      if (after_value) {
        if (*c != ',') return std::unexpected(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
        ++index_;
      }
      break;
    }
    // Inside an object, each value is preceded by a string key and a colon, which are skipped here
    // before the loop reads the value.
    if (open.back() == '{') {
      c = peek();
      if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
      if (*c != '"') return std::unexpected(peek_error("key must be a string"));
      ++index_;
      if (auto s = skip_string(); !s) return s;
      c = peek();
      if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
      if (*c != ':') return std::unexpected(peek_error("expected `:`"));
      ++index_;
    }
  }
}

JsonStatus JsonReader::begin(char open, std::string_view expecting) {
  const auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c != open) return std::unexpected(invalid_type(expecting));
  return enter();
}

// Nothing is consumed when the closing bracket is found: end_array or end_object consumes it. For
// "[1,2]" the first call finds '1' and clears the first-item flag; the second consumes ',' and
// finds '2'; the third finds ']' and returns an empty optional.
JsonResult<std::optional<char>> JsonReader::next_item(char close, std::string_view eof, std::string_view no_comma) {
  auto c = peek();
  if (!c) return std::unexpected(peek_error(std::string(eof)));
  if (*c == close) return std::optional<char>();
  // A comma is accepted only after the first item. A comma at the first position is returned as
  // the next byte, so the caller's read of a value or key reports it.
  if (*c == ',' && !firsts_.back()) {
    ++index_;
    c = peek();
  } else if (firsts_.back()) {
    firsts_.back() = false;
  } else {
    return std::unexpected(peek_error(std::string(no_comma)));
  }
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c == close) return std::unexpected(peek_error("trailing comma"));
  return c;
}

JsonStatus JsonReader::begin_array(std::string_view expecting) { return begin('[', expecting); }

JsonResult<bool> JsonReader::next_element() {
  auto item = next_item(']', "EOF while parsing a list", "expected `,` or `]`");
  if (!item) return std::unexpected(std::move(item.error()));
  return item->has_value();
}

// Called while elements remain, it reports a comma followed by ']' as a trailing comma, and
// anything else as trailing characters.
JsonStatus JsonReader::end_array() {
  auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
  if (*c == ']') {
    ++index_;
    --depth_;
    firsts_.pop_back();
    return {};
  }
  if (*c == ',') {
    ++index_;
    if (peek() == ']') return std::unexpected(peek_error("trailing comma"));
  }
  return std::unexpected(peek_error("trailing characters"));
}

JsonStatus JsonReader::begin_object(std::string_view expecting) { return begin('{', expecting); }

// True means a key's opening quote is next and still unconsumed, ready for read_key, read_u32_key
// or read_field_name.
JsonResult<bool> JsonReader::next_member() {
  auto item = next_item('}', "EOF while parsing an object", "expected `,` or `}`");
  if (!item) return std::unexpected(std::move(item.error()));
  if (!item->has_value()) return false;
  if (**item == '"') return true;
  return std::unexpected(peek_error("key must be a string"));
}

// Precondition: next_member has just returned true.
JsonStatus JsonReader::read_key(std::string& out) {
  ++index_;  // the opening quote, found by next_member
  out.clear();
  return parse_string(out);
}

// Accepts keys such as "12". parse_number stops at the closing quote, which must follow at once.
// "12a" is refused as not numeric, "1.5" as a float, and "-3" or "4294967296" as an invalid value.
JsonStatus JsonReader::read_u32_key(std::uint32_t& out) {
  ++index_;  // the opening quote
  constexpr std::string_view not_numeric = "invalid value: expected key to be a number in quotes";
  if (index_ == bytes_.size() || (bytes_[index_] != '-' && !is_digit(bytes_[index_]))) {
    return std::unexpected(error(std::string(not_numeric)));
  }
  Number n;
  if (auto s = parse_number(n); !s) return s;
  if (n.kind == Number::Unsigned && n.u <= UINT32_MAX) {
    out = static_cast<std::uint32_t>(n.u);
  } else if (n.kind == Number::Float) {
    return std::unexpected(error(fmt::format("invalid type: floating point `{}`, expected u32", float_text(n.f))));
  } else {
    const std::string shown = n.kind == Number::Unsigned ? fmt::format("{}", n.u) : fmt::format("{}", n.i);
    return std::unexpected(error(fmt::format("invalid value: integer `{}`, expected u32", shown)));
  }
  if (index_ == bytes_.size() || bytes_[index_] != '"') return std::unexpected(peek_error(std::string(not_numeric)));
  ++index_;
  return {};
}

JsonStatus JsonReader::read_colon() {
  const auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
  if (*c != ':') return std::unexpected(peek_error("expected `:`"));
  ++index_;
  return {};
}

JsonStatus JsonReader::end_object() {
  auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
  if (*c == '}') {
    ++index_;
    --depth_;
    firsts_.pop_back();
    return {};
  }
  if (*c == ',') return std::unexpected(peek_error("trailing comma"));
  return std::unexpected(peek_error("trailing characters"));
}

// A record can be written as an array, with fields by position, or as an object, with fields by
// name. The returned bracket tells the caller which form to read.
JsonResult<char> JsonReader::begin_record(const JsonRecord& record) {
  const auto c = peek();
  if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
  if (*c != '[' && *c != '{') return std::unexpected(invalid_type(record.expecting));
  const char form = *c;
  if (auto s = enter(); !s) return std::unexpected(std::move(s.error()));
  return form;
}

// Field i is tracked by bit 1 << i of seen, so a record can track at most 64 fields. An unknown
// name gives an empty optional, and the caller then has to skip that value. The key is read into
// scratch_, which is reused between calls.
JsonResult<std::optional<std::size_t>> JsonReader::read_field_name(const JsonRecord& record, std::uint64_t& seen) {
  if (auto s = read_key(scratch_); !s) return std::unexpected(std::move(s.error()));
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    if (record.fields[i].name != scratch_) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (seen & bit) return std::unexpected(error(fmt::format("duplicate field `{}`", record.fields[i].name)));
    seen |= bit;
    return std::optional<std::size_t>(i);
  }
  return std::optional<std::size_t>();
}

// The object is closed first, so a missing field is reported after '}'. Fields are checked in
// declaration order, and the first required one missing is named.
JsonStatus JsonReader::end_record(const JsonRecord& record, std::uint64_t seen) {
  if (auto s = end_object(); !s) return s;
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    if (record.fields[i].required && !(seen & (std::uint64_t{1} << i))) {
      return std::unexpected(error(fmt::format("missing field `{}`", record.fields[i].name)));
    }
  }
  return {};
}

// Called when the array form ended after `at` elements. Optional fields at the end may be left
// out, but if any later field is required, the length reported is the index of the first such
// field.
JsonStatus JsonReader::missing_in_array(const JsonRecord& record, std::size_t at) {
  for (std::size_t i = at; i < record.fields.size(); ++i) {
    if (record.fields[i].required) return invalid_length_after_array(i, record.array_expecting);
  }
  return end_array();
}

// The array is closed before the length error is made. If elements remain, end_array's error is
// returned instead.
JsonStatus JsonReader::invalid_length_after_array(std::size_t count, std::string_view expecting) {
  if (auto s = end_array(); !s) return s;
  return std::unexpected(error(fmt::format("invalid length {}, expected {}", count, expecting)));
}

JsonResult<std::string> read_json_string(JsonReader& reader) {
  std::string out;
  if (auto s = reader.read_string(out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

JsonResult<std::optional<std::string>> read_json_optional_string(JsonReader& reader) {
  std::optional<std::string> out;
  if (auto s = reader.read_optional_string(out); !s) return std::unexpected(std::move(s.error()));
  return out;
}

}  // namespace tarnwick::core
