#pragma once
// Helpers of the buffer, cursor and editor tests: buffers of plain text
// shaped with the common test fonts, and the lines of a buffer as text.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "quillery/buffer.h"
#include "quillery/edit/editor.h"
#include "quillery/font/system.h"
#include "shaping_support.h"

namespace quillery {

inline std::ostream& operator<<(std::ostream& os, const Cursor& c) {
  return os << "(" << c.line << ", " << c.index << ", " << (c.affinity == Affinity::Before ? "Before" : "After")
            << ")";
}
inline std::ostream& operator<<(std::ostream& os, const ChangeItem& i) {
  return os << (i.insert ? "insert " : "delete ") << i.start << ".." << i.end << " '" << i.text << "'";
}

namespace editor_test {

inline FontSystem& fonts() { return shaping_test::common_fonts(); }

// A buffer holding `text` (default attributes, advanced shaping), with the
// given metrics and viewport, shaped from the top.
inline Buffer buffer_of(std::string_view text, Metrics metrics = {14.0F, 20.0F},
                        std::optional<float> width = std::nullopt, std::optional<float> height = std::nullopt) {
  Buffer b = new_buffer(fonts(), metrics);
  b.set_size(width, height);
  b.set_buffer_text(text, Attrs{}, Shaping::Advanced);
  b.shape_until_scroll(fonts());
  return b;
}

// The lines as (text, ending) pairs.
using Lines = std::vector<std::pair<std::string, LineEnding>>;
inline Lines lines_of(const Buffer& b) {
  Lines out;
  for (const BufferLine& l : b.lines()) out.emplace_back(l.text, l.ending);
  return out;
}

// The whole text, every line followed by its own ending.
inline std::string text_of(const Buffer& b) {
  std::string out;
  for (const BufferLine& l : b.lines()) {
    out += l.text;
    out += line_ending_text(l.ending);
  }
  return out;
}

}  // namespace editor_test
}  // namespace quillery
