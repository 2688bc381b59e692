#pragma once
// Working storage that shaping and layout borrow from the font system for
// one call, so that shaping and laying out lines again allocates nothing.
#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/bidi_para.h"
#include "quillery/breaks.h"
#include "quillery/font/face.h"
#include "quillery/font/font.h"
#include "quillery/layout.h"
#include "quillery/script.h"
#include "quillery/shape.h"
#include "quillery/wrap.h"

namespace quillery {

// A shape plan with the key it was made for: the face, its variation
// coordinates, the direction, script and features (no language is ever set).
struct ShapePlanEntry {
  FaceId face;
  // A plan belongs to the HarfBuzz face it was made for: one face loaded at
  // two weights has two HarfBuzz faces, and a plan can't serve the other.
  const hb_face_t* hb_face = nullptr;
  std::vector<int> coords;
  hb_direction_t direction = HB_DIRECTION_INVALID;
  hb_script_t script = HB_SCRIPT_INVALID;
  std::vector<hb_feature_t> features;
  hb_shape_plan_t* plan = nullptr;
};

struct ShapingScratch {
  ShapingScratch() = default;
  ~ShapingScratch();
  ShapingScratch(ShapingScratch&& other) noexcept;
  ShapingScratch& operator=(ShapingScratch&& other) noexcept;
  ShapingScratch(const ShapingScratch&) = delete;
  ShapingScratch& operator=(const ShapingScratch&) = delete;

  // Run shaping: the shaping engine's buffer (null while a run holds it),
  // at most six shape plans (oldest first), the run's scripts, and the
  // lists of missing clusters and fallback glyphs.
  hb_buffer_t* shaping_buffer = nullptr;
  std::vector<ShapePlanEntry> shape_plan_cache;
  std::vector<Script> run_scripts;
  std::vector<std::size_t> missing;
  std::vector<std::size_t> fallback_missing;
  std::vector<ShapeGlyph> fallback_glyphs;
  std::vector<ShapeGlyph> pair_glyphs;  // the punctuation-pair test of word cutting
  std::vector<hb_feature_t> features;
  // The first font of the last fallback walk and how far that walk went,
  // kept for the next run with the same ranked faces and scripts (holding
  // the ranking keeps it apart from any ranking made later).
  struct FirstFont {
    std::shared_ptr<const void> matches;
    std::vector<Script> scripts;
    SharedFont font;
    bool ended = false;
    std::size_t common_index = 0;
    std::size_t other_index = 0;
  };
  FirstFont first_font;
  // Whether shaping traces and fallback debug messages are wanted, read once
  // per line and span rather than for every word.
  bool trace_shape = false;
  bool debug_fallback = false;

  // Line shaping: spare spans and words, the bidirectional analysis with
  // its paragraphs and byte levels, and the segmentation iterators.
  std::vector<ShapeSpan> spare_spans;
  std::vector<ShapeWord> spare_words;
  std::string sanitized_text;  // a line whose ill-formed bytes became '?'
  BidiAnalyzer bidi;
  std::vector<BidiParagraph> paragraphs;
  std::vector<std::uint8_t> levels;
  std::vector<std::uint8_t> line_levels;
  BreakIter line_breaks{BreakKind::Line};
  BreakIter graphemes{BreakKind::Grapheme};
  // The attributes of the ellipsis, kept while the line start's attributes
  // stay the same.
  std::optional<AttrsList> ellipsis_attrs;

  // Line layout: the visual lines being built, spare ones whose range lists
  // are reused, and spare glyph lists.
  std::vector<VisualLine> visual_lines;
  std::vector<VisualLine> spare_visual_lines;
  std::vector<std::vector<LayoutGlyph>> spare_glyph_lists;
  std::vector<std::size_t> piece_order;
};

}  // namespace quillery
