#pragma once
// Reading JSON records straight from the bytes, in one pass and without a
// tree, with the program's exact error texts ("missing field `version` at
// line 1 column 2"). Records that cross a file boundary (facts, catalog, mods
// list, release manifest) are read through it; JSON that needs none of these
// texts may use nlohmann-json instead.
//
// How a record reader looks:
//
//   constexpr JsonField STEP_FIELDS[] = {{"run", true}, {"arguments", false}, {"creates", true}};
//   constexpr JsonRecord STEP{"struct Step", "struct Step with 3 elements", STEP_FIELDS};
//
//   JsonStatus read_step(JsonReader& r, Step& step) {  // `step` holds the defaults
//     return r.read_record(STEP, [&](std::size_t field) -> JsonStatus {
//       switch (field) {
//         case 0: return r.read_string(step.run);
//         case 1: return r.read_array("a sequence", [&] { return r.read_string(step.arguments.emplace_back()); });
//         default: return r.read_string(step.creates);
//       }
//     });
//   }
//
//   JsonReader r(bytes);
//   Step step;
//   if (auto s = read_step(r, step); !s) ... s.error().text()
//   if (auto s = r.finish(); !s) ...                     // "trailing characters"
//
// The rules every record follows:
// - Object form: members in any order, matched exactly; an unknown member is
//   skipped with its value (which must still be well-formed JSON); a known
//   member given twice gives "duplicate field `x`"; at the end the first
//   required member missing, in declaration order, gives "missing field `x`".
//   Members left out keep the value the record held before (its default).
// - Array form: the values in declaration order without names; defaulted
//   values may be left off the end; a missing required value gives "invalid
//   length N, expected struct X with K elements" (N counted from 0); more
//   values than fields give "trailing characters" ("trailing comma" when only
//   a comma stands before the bracket).
// - Anything else gives "invalid type: <found>, expected struct X".
//
// Found values are named "null", "boolean `true`", "integer `5`", "floating
// point `1.5`", "string \"x\"", "sequence" and "map". Arrays and objects may
// nest 127 deep, the document counting as the first; deeper gives "recursion
// limit exceeded". Skipped values have no depth limit and are skipped without
// recursion. Every error carries the line (from 1) and the column (bytes
// within the line) where the reader stopped.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::core {

struct JsonError {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  // "{message} at line {line} column {column}".
  std::string text() const;
};

using JsonStatus = std::expected<void, JsonError>;
template <typename T>
using JsonResult = std::expected<T, JsonError>;

// One member of a record, in declaration order.
struct JsonField {
  std::string_view name;
  bool required = false;
};

// A record's shape: how it is named when it is expected, in its object form
// ("struct Step") and in its array form ("struct Step with 3 elements"; any
// text serves for records without a required field), and its fields (at
// most 64).
struct JsonRecord {
  std::string_view expecting;
  std::string_view array_expecting;
  std::span<const JsonField> fields;
};

// What an invalid-type or invalid-value message says was found.
std::string json_unexpected_string(std::string_view text);  // string "a\"b"

class JsonReader {
 public:
  explicit JsonReader(std::string_view bytes);

  // After the document only whitespace may follow: "trailing characters".
  JsonStatus finish();

  // --- Values. Each reads one whole value or fails.

  // A string (any other value, null included: invalid type expecting
  // `expecting`).
  JsonStatus read_string(std::string& out, std::string_view expecting = "a string");
  // A string or null (null gives nothing).
  JsonStatus read_optional_string(std::optional<std::string>& out, std::string_view expecting = "a string");
  JsonStatus read_bool(bool& out);
  // Integers from 0 to the type's largest; a negative or larger integer is an
  // invalid value, a number with a fraction or exponent an invalid type.
  JsonStatus read_u32(std::uint32_t& out);
  JsonStatus read_u64(std::uint64_t& out);
  // Any well-formed value, without a depth limit.
  JsonStatus skip_value();
  // Any well-formed value within the depth limit: for a value that is read
  // more than once (tried as one form, then another), whose syntax errors
  // must come first.
  JsonStatus check_value();
  // True (and the null consumed) when the next value is null.
  JsonResult<bool> take_null();

  // --- Arrays and objects, step by step.

  // '[' (or invalid type expecting `expecting`).
  JsonStatus begin_array(std::string_view expecting);
  // True when another element follows (read it next); false at ']'.
  JsonResult<bool> next_element();
  // The closing ']' ("trailing characters" when more elements follow).
  JsonStatus end_array();
  JsonStatus begin_object(std::string_view expecting);
  // True when another member follows: read its key with read_key or
  // read_u32_key, then read_colon, then its value; false at '}'.
  JsonResult<bool> next_member();
  JsonStatus read_key(std::string& out);
  // A key holding an integer as JSON writes one ("17").
  JsonStatus read_u32_key(std::uint32_t& out);
  JsonStatus read_colon();
  JsonStatus end_object();

  // --- Arrays, maps and records in one call.

  // `element()` reads one element, as often as elements follow.
  template <typename F>
  JsonStatus read_array(std::string_view expecting, F&& element) {
    if (auto s = begin_array(expecting); !s) return s;
    for (;;) {
      auto more = next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (auto s = element(); !s) return s;
    }
    return end_array();
  }

  // Exactly `count` elements: fewer give "invalid length N, expected
  // <expecting>", more "trailing characters". `element(i)` reads element i.
  template <typename F>
  JsonStatus read_tuple(std::size_t count, std::string_view expecting, F&& element) {
    if (auto s = begin_array(expecting); !s) return s;
    for (std::size_t i = 0; i < count; ++i) {
      auto more = next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return invalid_length_after_array(i, expecting);
      if (auto s = element(i); !s) return s;
    }
    return end_array();
  }

  // `key()` reads the key (read_key or read_u32_key), `value()` the value
  // after the colon. Repeated keys are the caller's to decide.
  template <typename K, typename V>
  JsonStatus read_map(K&& key, V&& value, std::string_view expecting = "a map") {
    if (auto s = begin_object(expecting); !s) return s;
    for (;;) {
      auto more = next_member();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (auto s = key(); !s) return s;
      if (auto s = read_colon(); !s) return s;
      if (auto s = value(); !s) return s;
    }
    return end_object();
  }

  // A record by the rules above; `field(i)` reads the value of field i.
  template <typename F>
  JsonStatus read_record(const JsonRecord& record, F&& field) {
    auto form = begin_record(record);
    if (!form) return std::unexpected(std::move(form.error()));
    if (*form == '[') {
      for (std::size_t i = 0; i < record.fields.size(); ++i) {
        auto more = next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return missing_in_array(record, i);
        if (auto s = field(i); !s) return s;
      }
      return end_array();
    }
    std::uint64_t seen = 0;
    for (;;) {
      auto more = next_member();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto which = read_field_name(record, seen);
      if (!which) return std::unexpected(std::move(which.error()));
      if (auto s = read_colon(); !s) return s;
      if (auto s = *which ? field(**which) : skip_value(); !s) return s;
    }
    return end_record(record, seen);
  }

  // --- Errors and positions, for readers that build their own checks.

  // An error at the reader's position (after what it consumed).
  JsonError error(std::string message);
  // An error at the next byte after whitespace.
  JsonError peek_error(std::string message);
  // "invalid type: <found>, expected <expecting>", after reading the value
  // found (or at an array's or object's opening bracket).
  JsonError invalid_type(std::string_view expecting);
  // Where the reader stands, to try a value more than once.
  struct Mark {
    std::size_t index;
    int depth;
  };
  Mark mark() const { return Mark{index_, depth_}; }
  void reset(Mark mark) {
    index_ = mark.index;
    depth_ = mark.depth;
    firsts_.resize(static_cast<std::size_t>(mark.depth));
  }
  // The next byte after whitespace, or nothing at the end.
  std::optional<char> peek();

 private:
  JsonResult<char> begin_record(const JsonRecord& record);
  // `seen` has bit i set once field i was read.
  JsonResult<std::optional<std::size_t>> read_field_name(const JsonRecord& record, std::uint64_t& seen);
  JsonStatus end_record(const JsonRecord& record, std::uint64_t seen);
  JsonStatus missing_in_array(const JsonRecord& record, std::size_t at);
  JsonStatus invalid_length_after_array(std::size_t count, std::string_view expecting);
  // Into an array or object at its opening bracket, within the depth limit.
  JsonStatus enter();
  JsonStatus begin(char open, std::string_view expecting);
  // Past the comma between two items: the byte that starts the next item, or
  // nothing at the closing bracket.
  JsonResult<std::optional<char>> next_item(char close, std::string_view eof, std::string_view no_comma);
  JsonStatus parse_ident(std::string_view rest);
  JsonStatus parse_string(std::string& out);
  JsonStatus skip_string();
  JsonStatus skip(bool limited);
  JsonStatus parse_hex4(std::uint16_t& out);
  // A number: its kind and value, or a syntax error.
  struct Number {
    enum Kind { Unsigned, Signed, Float } kind = Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
  };
  JsonStatus parse_number(Number& out);
  JsonStatus read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expecting);
  JsonError at(std::size_t index, std::string message);

  std::string_view bytes_;
  std::size_t index_ = 0;
  int depth_ = 0;
  // For each array or object entered: whether its first element is still to come.
  std::vector<bool> firsts_;
  // Where the last position was worked out, so that errors made while
  // trying values one after another cost no rescan from the start.
  std::size_t counted_index_ = 0;
  std::uint64_t counted_line_ = 1;
  std::size_t counted_line_start_ = 0;
  std::string scratch_;
};

// The reading pieces the record readers share: a string (null or anything
// else refused) and a string or null.
JsonResult<std::string> read_json_string(JsonReader& reader);
JsonResult<std::optional<std::string>> read_json_optional_string(JsonReader& reader);

}  // namespace tarnwick::core
