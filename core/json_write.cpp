/*
 * Writes compact JSON token by token. Each value call first lets separate() decide on a comma from
 * the per-container flags in written_, and the text gathers in out_. With a sink, out_ is handed
 * over and cleared once it holds buffer_ bytes, which is checked only after closing brackets and
 * strings. finish() hands over the rest, and status_ keeps the sink's first error.
 */
#include "core/json_write.h"

#include <fmt/format.h>

namespace tarnwick::core {

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t start = 0;
  // Plain bytes are not copied one by one: start marks where the pending run begins, and the run
  // is appended whole when a byte needing an escape is met, or at the end.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(start, i - start));
    start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
    }
  }
  out.append(text.substr(start));
  out.push_back('"');
}

JsonWriter::JsonWriter(Sink sink, std::size_t buffer) : sink_(std::move(sink)), buffer_(buffer) {
  out_.reserve(buffer_);
}

void JsonWriter::separate() {
  // The value right after key() takes no comma, because key() already separated itself from the
  // previous member.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (written_.empty()) return;
  if (written_.back()) out_.push_back(',');
  written_.back() = true;
}

void JsonWriter::flush_if_full() {
  if (!sink_ || out_.size() < buffer_) return;
  // After a failure the sink is not called again, but the buffer is still dropped so it does not
  // keep growing.
  if (status_) status_ = sink_(out_);
  out_.clear();
}

void JsonWriter::begin_object() {
  separate();
  out_.push_back('{');
  written_.push_back(false);
}

void JsonWriter::end_object() {
  out_.push_back('}');
  written_.pop_back();
  flush_if_full();
}

void JsonWriter::begin_array() {
  separate();
  out_.push_back('[');
  written_.push_back(false);
}

void JsonWriter::end_array() {
  out_.push_back(']');
  written_.pop_back();
  flush_if_full();
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  append_json_string(out_, text);
  flush_if_full();
}

void JsonWriter::number(std::uint64_t value) {
  separate();
  fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

Result<void> JsonWriter::finish() {
  if (sink_) {
    if (status_ && !out_.empty()) status_ = sink_(out_);
    out_.clear();
  }
  return status_;
}

}  // namespace tarnwick::core
