#pragma once
// Shaped text: a line becomes bidirectional spans, each span words cut at
// line-break opportunities, each word glyphs in em (fractions of the font
// size) from the run shaper. Also the operations that shape a line, a span
// and a word.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/face.h"
#include "quillery/metrics.h"

namespace quillery {

class FontSystem;

// A line's shaping mode.
enum class Shaping : std::uint8_t {
  Basic = 0,     // one glyph per character from the first font's character map
  Advanced = 1,  // OpenType shaping with font fallback
};

// The base direction given to the bidirectional analysis of a line.
enum class ParagraphDirection : std::uint8_t {
  Auto = 0,         // each paragraph's level comes from its text
  LeftToRight = 1,  // base level 0
  RightToLeft = 2,  // base level 1
};

// One glyph from the run shaper. Lengths are in em.
struct ShapeGlyph {
  std::size_t start = 0;  // the cluster's bytes in the line, [start, end)
  std::size_t end = 0;
  float x_advance = 0.0F;  // letter spacing included
  float y_advance = 0.0F;
  float x_offset = 0.0F;
  float y_offset = 0.0F;
  float ascent = 0.0F;   // above the baseline
  float descent = 0.0F;  // below the baseline, positive
  FaceId font_id;
  std::uint16_t glyph_id = 0;  // 0 is the font's missing-glyph shape
  Weight font_weight;          // the weight the attributes ask for
  std::optional<Color> color_opt;
  std::size_t metadata = 0;
  std::optional<CacheMetrics> metrics_opt;
  CacheKeyFlags cache_key_flags;
};

struct ShapeWord {
  std::vector<ShapeGlyph> glyphs;
  bool blank = false;  // exactly one whitespace character
};

// One part of a span with one text decoration; metrics in em.
struct DecorationSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  TextDecoration decoration;
  float underline_offset = 0.0F;
  float underline_thickness = 0.0F;
  float strikethrough_offset = 0.0F;
  float strikethrough_thickness = 0.0F;
  float ascent = 0.0F;
};

struct PaddingSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  SpanPadding padding;
};

// Space in pixels inserted before (start marks) or after (end marks) a byte
// offset of the line.
struct PaddingMark {
  std::size_t offset = 0;
  float amount = 0.0F;
  friend bool operator==(const PaddingMark&, const PaddingMark&) = default;
};

// A run of equal bidirectional level. Words are stored so that drawing them
// in stored order, glyphs in stored order, lays the span out from its start
// edge (see `build_span`).
struct ShapeSpan {
  std::vector<ShapeWord> words;
  std::vector<DecorationSpan> decorations;
  std::vector<PaddingSpan> paddings;  // working list
  std::vector<PaddingMark> start_paddings;
  std::vector<PaddingMark> end_paddings;
  std::uint8_t level = 0;  // odd is right-to-left
};

struct ShapeLine {
  std::vector<ShapeSpan> spans;            // paragraphs in text order, runs in text order
  std::optional<ShapeSpan> ellipsis_span;  // always set once the line is shaped
  bool rtl = false;                        // the first paragraph is right-to-left
  std::optional<Metrics> metrics_opt;      // from the line's attribute defaults
};

class AttrsList;

// Shapes a whole line into `line` (its storage is reused): bidirectional
// analysis, spans, tab stops and the ellipsis. `tab_width` is at least 1.
void build_shape_line(ShapeLine& line, FontSystem& font_system, std::string_view text, const AttrsList& attrs_list,
                      Shaping shaping, std::uint16_t tab_width, ParagraphDirection direction);

// Fills `span` (its storage is reused) with the words of [start, end) of
// `line`, which must lie on character boundaries.
void build_span(ShapeSpan& span, FontSystem& font_system, std::string_view line, const AttrsList& attrs_list,
                std::size_t start, std::size_t end, bool line_rtl, std::uint8_t level, Shaping shaping);

// Fills `word` (its storage is reused) with the glyphs of [start, end) of
// `line`, which must lie on character boundaries.
void build_word(ShapeWord& word, FontSystem& font_system, std::string_view line, const AttrsList& attrs_list,
                std::size_t start, std::size_t end, std::uint8_t level, bool blank, Shaping shaping);

}  // namespace quillery
