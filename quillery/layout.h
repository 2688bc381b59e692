#pragma once
// Line layout: a shaped line becomes positioned visual lines for one font
// size, width, wrapping, ellipsis and alignment, reordered for display by
// the bidirectional levels of its pieces.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quillery/shape.h"
#include "quillery/wrap.h"

namespace quillery {

class FontSystem;
struct ShapingScratch;

// Horizontal alignment of a visual line.
enum class Align : std::uint8_t {
  Left = 0,
  Right = 1,
  Center = 2,
  Justified = 3,  // flush with the start edge, blanks widened (not on the last visual line)
  End = 4,        // flush with the line's end edge
};

// One positioned glyph. Positions and sizes in pixels unless noted.
struct LayoutGlyph {
  std::size_t start = 0;  // the glyph's cluster in the line text
  std::size_t end = 0;
  float font_size = 0.0F;
  std::optional<float> line_height_opt;
  FaceId font_id;
  std::uint16_t glyph_id = 0;
  Weight font_weight;
  CacheKeyFlags cache_key_flags;
  std::optional<Color> color_opt;
  std::size_t metadata = 0;
  float x = 0.0F;  // left edge of the glyph box from the container's left edge
  float y = 0.0F;  // vertical pen offset within the visual line
  float w = 0.0F;  // advance width
  float ascent = 0.0F;
  float descent = 0.0F;
  float x_offset = 0.0F;  // em, unscaled
  float y_offset = 0.0F;  // em, unscaled
  std::uint8_t level = 0;
};

// Consecutive glyphs of a visual line under one decoration.
struct DecorationRun {
  TextDecoration decoration;
  float underline_offset = 0.0F;  // em
  float underline_thickness = 0.0F;
  float strikethrough_offset = 0.0F;
  float strikethrough_thickness = 0.0F;
  float ascent = 0.0F;
  std::optional<Color> color_opt;
  std::size_t glyph_start = 0;  // indices into the line's glyphs
  std::size_t glyph_end = 0;
  float font_size = 0.0F;
};

// One visual line.
struct LayoutLine {
  std::vector<LayoutGlyph> glyphs;  // drawing order from the line's start edge
  std::vector<DecorationRun> decorations;
  std::optional<float> line_height_opt;  // the largest own line height of its glyphs
  float w = 0.0F;
  float max_ascent = 0.0F;
  float max_descent = 0.0F;
  bool line_height_at_least = false;  // some glyph has no own line height
};

// Lays `line` out into `out` (emptied first; its glyph lists are reused),
// borrowing the working lists of `scratch`.
void layout_shape_line(const ShapeLine& line, ShapingScratch& scratch, float font_size, std::optional<float> width_opt,
                       Wrap wrap, Ellipsize ellipsize, std::optional<Align> align_opt, std::vector<LayoutLine>& out,
                       std::optional<float> monospace_width, bool hinting);

// The same with the font system's working lists.
void layout_shape_line(const ShapeLine& line, FontSystem& font_system, float font_size,
                       std::optional<float> width_opt, Wrap wrap, Ellipsize ellipsize, std::optional<Align> align_opt,
                       std::vector<LayoutLine>& out, std::optional<float> monospace_width, bool hinting);

}  // namespace quillery
