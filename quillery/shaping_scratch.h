#pragma once
// Working storage that shaping and layout borrow from the font system for
// one call, so that shaping and laying out lines again allocates nothing.
#include <hb.h>

#include <array>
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

struct FaceMatch;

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
  // The fonts fallback walks yielded, kept per ranking and script list
  // (holding the ranking keeps it apart from any ranking made later; a walk
  // depends on nothing else), so that a run takes its fonts from here rather
  // than walking again. At most `kWalkMemos`; the least recently used goes.
  struct WalkProgress {
    bool ended = false;
    std::size_t common_index = 0;
    std::size_t other_index = 0;
  };
  struct WalkMemo {
    std::uint64_t last_use = 0;
    std::shared_ptr<const std::vector<FaceMatch>> matches;
    // The request it was ranked for (the ranking's cache key).
    FamilyOwned family;
    Weight weight;
    Style style = Style::Normal;
    Stretch stretch = Stretch::Normal;
    std::vector<Script> scripts;
    std::vector<SharedFont> fonts;       // in the walk's order
    std::vector<WalkProgress> progress;  // how far the walk went for each font
    bool ended = false;                  // no font comes after `fonts`
    WalkProgress end_progress;           // how far it went to find that out
  };
  static constexpr std::size_t kWalkMemos = 16;
  std::vector<WalkMemo> walks;
  std::size_t last_walk = 0;  // the memo the last run used, tried first
  std::uint64_t walk_clock = 0;
  // What run shaping learnt of the last character seen at each of 256
  // places (chosen by the code point's low bits).
  struct CharClass {
    char32_t c = 0xFFFFFFFF;  // none yet
    Script script;
    bool plain = false;  // a letter or punctuation a lacking font gives as one glyph 0
    const void* lacking_font = nullptr;  // a font with no glyph for it nor its decomposition
  };
  std::array<CharClass, 256> char_classes{};
  // Whether shaping traces and fallback debug messages are wanted, read once
  // per line and span rather than for every word.
  bool trace_shape = false;
  bool debug_fallback = false;

  // Line shaping: spare spans and words, the bidirectional analysis with
  // its paragraphs and byte levels, and the segmentation iterators.
  std::vector<ShapeSpan> spare_spans;
  std::vector<ShapeWord> spare_words;
  struct WordCut {
    std::size_t start = 0;
    std::size_t end = 0;
    bool blank = false;
  };
  std::vector<WordCut> word_cuts;  // the words of the span being shaped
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
