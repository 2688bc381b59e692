#pragma once
// Cutting a shaped line into visual lines: wrapping its words (or glyphs)
// into the available width, and cutting it short with an ellipsis when the
// number of lines or the height is limited.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "quillery/fatal.h"
#include "quillery/shape.h"

namespace quillery {

// Wrapping strategy.
enum class Wrap : std::uint8_t {
  None = 0,         // never wrap
  Glyph = 1,        // between any two glyphs
  Word = 2,         // between words; a word wider than the line stays whole
  WordOrGlyph = 3,  // between words; a word wider than the whole width splits between glyphs
};

// How far text may run before it is cut short with an ellipsis.
struct EllipsisLimit {
  enum class Kind : std::uint8_t { Lines, Height };
  Kind kind = Kind::Lines;
  std::size_t lines = 1;  // for `Lines`; 0 counts as 1
  float height = 0.0F;    // for `Height`, in pixels

  static constexpr EllipsisLimit max_lines(std::size_t n) { return {Kind::Lines, n, 0.0F}; }
  static constexpr EllipsisLimit max_height(float h) { return {Kind::Height, 0, h}; }
};

struct Ellipsize {
  enum class Mode : std::uint8_t {
    None = 0,
    Start = 1,   // keep the end of the text
    Middle = 2,  // keep its beginning and its end
    End = 3,     // keep its beginning
  };
  Mode mode = Mode::None;
  EllipsisLimit limit;

  static constexpr Ellipsize none() { return {}; }
  static constexpr Ellipsize start(EllipsisLimit l) { return {Mode::Start, l}; }
  static constexpr Ellipsize middle(EllipsisLimit l) { return {Mode::Middle, l}; }
  static constexpr Ellipsize end(EllipsisLimit l) { return {Mode::End, l}; }
};

// `LineRange::span` of the piece that stands for the ellipsis.
inline constexpr std::size_t kEllipsisSpan = static_cast<std::size_t>(-1);

// A piece of a visual line: the glyphs of one span from (start_word,
// start_glyph) up to but not including (end_word, end_glyph), in the span's
// stored order; end_glyph 0 means up to the end of word end_word - 1.
struct LineRange {
  std::size_t start_word = 0;
  std::size_t start_glyph = 0;
  std::size_t end_word = 0;
  std::size_t end_glyph = 0;
  std::size_t span = 0;  // index into ShapeLine::spans, or kEllipsisSpan
  std::uint8_t level = 0;
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// A visual line before it is positioned.
struct VisualLine {
  std::vector<LineRange> ranges;  // in text order
  float w = 0.0F;                 // pixels, padding included
  std::uint32_t spaces = 0;       // blank words (for justification)
  bool ellipsized = false;
  // Where the ellipsis stands: the end of the kept text before it and the
  // start of the kept text after it.
  std::optional<std::pair<std::size_t, std::size_t>> ellipsis_position;
};

// Fills `lines` with the visual lines of `line` (emptying it first).
// Finished lines take their range lists from `spare` when it has some.
void build_visual_lines(const ShapeLine& line, float font_size, std::optional<float> width_opt, Wrap wrap,
                        Ellipsize ellipsize, std::vector<VisualLine>& lines, std::vector<VisualLine>& spare);

}  // namespace quillery

namespace quillery {

// The span a piece draws from: `ShapeLine::ellipsis_span` for the ellipsis
// piece (the program stops when it is missing), else the span it names.
const ShapeSpan& piece_span(const ShapeLine& line, const LineRange& range);

// Calls f(word, first glyph, end glyph) for every word of `range` in stored
// order, with the glyph range taken from it. Stops the program when the
// range names a word that does not exist.
template <typename F>
void for_each_piece_word(const ShapeSpan& span, const LineRange& range, F&& f) {
  const std::size_t last = range.end_glyph == 0 ? range.end_word : range.end_word + 1;
  if (last > span.words.size()) fatal("index out of range: a line range names a word that does not exist");
  for (std::size_t wi = range.start_word; wi < last; ++wi) {
    const ShapeWord& w = span.words[wi];
    const std::size_t g0 = wi == range.start_word ? range.start_glyph : 0;
    std::size_t g1 = (range.end_glyph != 0 && wi == range.end_word) ? range.end_glyph : w.glyphs.size();
    if (g1 > w.glyphs.size()) g1 = w.glyphs.size();
    f(w, g0 < g1 ? g0 : g1, g1);
  }
}

// The pixel size a glyph is drawn at: its span's own size, else `font_size`.
inline float glyph_font_size(const ShapeGlyph& g, float font_size) {
  return g.metrics_opt ? metrics_from_cache(*g.metrics_opt).font_size : font_size;
}

}  // namespace quillery
