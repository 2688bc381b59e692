/*
 * Gives the shaping scratch storage its ownership rules: it owns one HarfBuzz buffer and every
 * shape plan in its cache, so it is move-only. The destructor and move assignment free these
 * handles through one release helper, and both moves null the source's buffer and empty its plan
 * cache. A moved-from scratch therefore frees nothing when it is destroyed, while the new owner
 * keeps the only handles.
 */
#include "quillery/shaping_scratch.h"

#include <utility>

namespace quillery {

namespace {
// Frees the buffer and each cached plan, then leaves both empty, so a second call, or a call on a
// moved-from scratch, destroys nothing twice.
void release(ShapingScratch& s) {
  if (s.shaping_buffer) hb_buffer_destroy(s.shaping_buffer);
  s.shaping_buffer = nullptr;
  for (auto& e : s.shape_plan_cache) hb_shape_plan_destroy(e.plan);
  s.shape_plan_cache.clear();
}
}  // namespace

ShapingScratch::~ShapingScratch() { release(*this); }

ShapingScratch::ShapingScratch(ShapingScratch&& other) noexcept
    : shaping_buffer(std::exchange(other.shaping_buffer, nullptr)),
      shape_plan_cache(std::move(other.shape_plan_cache)),
      run_scripts(std::move(other.run_scripts)),
      missing(std::move(other.missing)),
      fallback_missing(std::move(other.fallback_missing)),
      fallback_glyphs(std::move(other.fallback_glyphs)),
      pair_glyphs(std::move(other.pair_glyphs)),
      features(std::move(other.features)),
      walks(std::move(other.walks)),
      last_walk(other.last_walk),
      walk_clock(other.walk_clock),
      char_classes(other.char_classes),
      trace_shape(other.trace_shape),
      debug_fallback(other.debug_fallback),
      spare_spans(std::move(other.spare_spans)),
      spare_words(std::move(other.spare_words)),
      word_cuts(std::move(other.word_cuts)),
      sanitized_text(std::move(other.sanitized_text)),
      bidi(std::move(other.bidi)),
      paragraphs(std::move(other.paragraphs)),
      levels(std::move(other.levels)),
      line_levels(std::move(other.line_levels)),
      line_breaks(std::move(other.line_breaks)),
      graphemes(std::move(other.graphemes)),
      ellipsis_attrs(std::move(other.ellipsis_attrs)),
      visual_lines(std::move(other.visual_lines)),
      spare_visual_lines(std::move(other.spare_visual_lines)),
      spare_glyph_lists(std::move(other.spare_glyph_lists)),
      piece_order(std::move(other.piece_order)) {
  // A moved-from vector is only left valid, not guaranteed empty; clearing it keeps the source's
  // destructor from destroying plans that now belong to this object.
  other.shape_plan_cache.clear();
}

ShapingScratch& ShapingScratch::operator=(ShapingScratch&& other) noexcept {
  if (this != &other) {
    // This object's own buffer and plans are freed before being overwritten, or they would be
    // lost.
    release(*this);
    shaping_buffer = std::exchange(other.shaping_buffer, nullptr);
    shape_plan_cache = std::move(other.shape_plan_cache);
    // As in the move constructor, the source must not keep plan pointers that its destructor would
    // free a second time.
    other.shape_plan_cache.clear();
    run_scripts = std::move(other.run_scripts);
    missing = std::move(other.missing);
    fallback_missing = std::move(other.fallback_missing);
    fallback_glyphs = std::move(other.fallback_glyphs);
    pair_glyphs = std::move(other.pair_glyphs);
    features = std::move(other.features);
    walks = std::move(other.walks);
    // These plain values are copied rather than moved, so the source keeps its own copies.
    last_walk = other.last_walk;
    walk_clock = other.walk_clock;
    char_classes = other.char_classes;
    trace_shape = other.trace_shape;
    debug_fallback = other.debug_fallback;
    spare_spans = std::move(other.spare_spans);
    spare_words = std::move(other.spare_words);
    word_cuts = std::move(other.word_cuts);
    sanitized_text = std::move(other.sanitized_text);
    bidi = std::move(other.bidi);
    paragraphs = std::move(other.paragraphs);
    levels = std::move(other.levels);
    line_levels = std::move(other.line_levels);
    line_breaks = std::move(other.line_breaks);
    graphemes = std::move(other.graphemes);
    ellipsis_attrs = std::move(other.ellipsis_attrs);
    visual_lines = std::move(other.visual_lines);
    spare_visual_lines = std::move(other.spare_visual_lines);
    spare_glyph_lists = std::move(other.spare_glyph_lists);
    piece_order = std::move(other.piece_order);
  }
  return *this;
}

}  // namespace quillery
