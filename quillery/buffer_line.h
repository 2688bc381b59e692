#pragma once
// One line of a text buffer: its text, line ending, attributes, shaping
// mode and alignment, with its shaped form and its visual lines kept in two
// three-state caches that the line operations invalidate.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/cached.h"
#include "quillery/layout.h"
#include "quillery/shape.h"
#include "quillery/wrap.h"

namespace quillery {

class FontSystem;

// What ended a line in the source text.
enum class LineEnding : std::uint8_t {
  Lf = 0,    // "\n"
  CrLf = 1,  // "\r\n"
  Cr = 2,    // "\r"
  LfCr = 3,  // "\n\r"
  None = 4,  // nothing: the last line, or a line that was split off
};

std::string_view line_ending_text(LineEnding ending);

struct BufferLine {
  std::string text;  // without its line ending
  LineEnding ending = LineEnding::None;
  AttrsList attrs_list{Attrs{}};
  Shaping shaping = Shaping::Advanced;
  std::optional<Align> align;              // none: the layout's default
  std::optional<std::size_t> metadata;     // the caller's tag, cleared when the text changes
  Cached<ShapeLine> shape_opt;
  Cached<std::vector<LayoutLine>> layout_opt;
};

// A line with both caches empty, no alignment and no metadata.
BufferLine new_line(std::string text, LineEnding ending, AttrsList attrs_list, Shaping shaping);

// An empty line: no text, ending `None`, the default attributes, shaping
// `Advanced`, no alignment, empty caches and no metadata.
BufferLine empty_line();

// Replaces text, ending, attributes and shaping mode, clears the alignment
// and the metadata and marks both caches stale (their storage and the
// string's are reused).
void refill_line(BufferLine& line, std::string_view text, LineEnding ending, AttrsList attrs_list, Shaping shaping);

// The form the styled-text replacement uses: ending `Lf`, shaping
// `Advanced`.
void refill_line(BufferLine& line, std::string_view text, AttrsList attrs_list);

// Marks the shaped line stale, then the visual lines.
void reset_line_shaping(BufferLine& line);

// Stores a new alignment; false (and nothing changes) when it is the same.
// A change marks only the visual lines stale.
bool set_align(BufferLine& line, std::optional<Align> align);

// Splits the line at byte `index` (a character boundary, else the program
// stops) and returns the part from `index` on.
BufferLine split_off(BufferLine& line, std::size_t index);

// Appends `other`'s text, takes its ending and merges its attributes.
void join_line(BufferLine& line, const BufferLine& other);

// Takes the attribute list out, leaving a list of default attributes.
AttrsList take_attrs_list(BufferLine& line);

// The line's shaped form, shaped first unless its cache is current.
const ShapeLine& shape_line(BufferLine& line, FontSystem& font_system, std::uint16_t tab_width,
                            ParagraphDirection direction);

// The line's visual lines, laid out first unless their cache is current. A
// current list is returned unchanged whatever the arguments.
const std::vector<LayoutLine>& layout(BufferLine& line, FontSystem& font_system, float font_size,
                                      std::optional<float> width_opt, Wrap wrap, Ellipsize ellipsize,
                                      std::optional<float> monospace_width, std::uint16_t tab_width, bool hinting,
                                      ParagraphDirection direction);

}  // namespace quillery
