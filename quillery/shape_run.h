#pragma once
// Shaping one run of a line (a stretch whose characters share one family,
// weight, style and stretch) into glyphs: through the OpenType shaper with
// font fallback for missing clusters, or one glyph per character from the
// first font's character map.
#include <cstddef>
#include <string_view>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/font.h"
#include "quillery/shape.h"

namespace quillery {

class FontSystem;

// The attributes in force at byte `index` of a line, without copying them.
const AttrsOwned& attrs_at(const AttrsList& list, std::size_t index);

// Appends the glyphs of [start, end) of `line` to `glyphs`, in the shaper's
// output order (left to right for the run).
void shape_run(Shaping shaping, std::vector<ShapeGlyph>& glyphs, FontSystem& font_system, std::string_view line,
               const AttrsList& attrs_list, std::size_t start, std::size_t end, bool span_rtl);

// Shapes [start, end) of `line` with one font, appending to `glyphs`, and
// fills `missing` (emptied first) with the byte positions whose glyph came
// out as glyph 0, in output order. Only the run's own text is given to the
// shaper: its direction is set, its script is that of its first character
// of a definite script, and no language is set.
void shape_with_font(FontSystem& font_system, std::vector<ShapeGlyph>& glyphs, const Font& font,
                     std::string_view line, const AttrsList& attrs_list, std::size_t start, std::size_t end,
                     bool span_rtl, std::vector<std::size_t>& missing);

// The glyph a font's character map gives for `c` (0 when none).
std::uint16_t nominal_glyph(const Font& font, char32_t c);

}  // namespace quillery
