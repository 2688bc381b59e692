#pragma once
// A compact JSON writer: no whitespace between tokens, strings escaped the
// one way the program's files use (`"` and `\` with a backslash; \b \t \n \f
// \r; other bytes below 0x20 as \u00xx with lowercase digits; everything
// else, '/' and non-ASCII included, as it is). It collects the text, or
// passes it on in pieces through a sink whose first error ends the writing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tarnwick::core {

// `text` as a JSON string, quotes included, appended to `out`.
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
 public:
  using Sink = std::function<Result<void>(std::string_view)>;

  // Collects everything in text().
  JsonWriter() = default;
  // Hands the text to `sink` each time `buffer` bytes have gathered, and the
  // rest at finish().
  JsonWriter(Sink sink, std::size_t buffer);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // A member's name; its value follows.
  void key(std::string_view name);
  void string(std::string_view text);
  void number(std::uint64_t value);
  void boolean(bool value);
  void null();

  // Passes on what is left; the first error of the sink, if any.
  Result<void> finish();
  bool failed() const { return !status_; }
  const std::string& text() const { return out_; }

 private:
  void separate();
  void flush_if_full();

  std::string out_;
  Sink sink_;
  std::size_t buffer_ = 0;
  Result<void> status_;
  // Per open array or object: whether a value was written in it yet.
  std::vector<bool> written_;
  bool after_key_ = false;
};

}  // namespace tarnwick::core
