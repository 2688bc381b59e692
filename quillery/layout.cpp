/*
 * Turns one shaped line into positioned layout lines. build_visual_lines first wraps and
 * ellipsizes it into visual lines. layout_shape_line then fixes the container width and alignment,
 * and LineLayouter places each visual line's pieces in display order with a moving pen. Along the
 * way it adds padding marks and justification space, and merges decoration runs. Glyph vectors are
 * recycled through the shaping scratch between layouts.
 */
#include "quillery/layout.h"

#include <algorithm>
#include <cmath>

#include "quillery/fatal.h"
#include "quillery/font/system.h"
#include "quillery/shaping_scratch.h"

namespace quillery {

namespace {

// Where a padding mark is attached in a word's stored glyph sequence.
constexpr std::size_t kBeforeFirst = static_cast<std::size_t>(-1);

// The pen, justification extra, output line and visual line are members set by lay_out. emit_piece
// and decorate read them, so those two are meaningful only during lay_out.
class LineLayouter {
 public:
  LineLayouter(const ShapeLine& line, ShapingScratch& scratch, float font_size, std::optional<float> monospace_width,
               bool hinting)
      : line_(line), scratch_(scratch), font_size_(font_size), monospace_(monospace_width), hinting_(hinting) {}

  // k and n are this visual line's index and the number of lines. C is the container width every
  // line is aligned in.
  void lay_out(const VisualLine& vl, std::size_t k, std::size_t n, float C, Align a, LayoutLine& out) {
    const bool rtl = line_.rtl;
    // Display order of the pieces (rule L2 on whole pieces).
    auto& order = scratch_.piece_order;
    order.clear();
    for (std::size_t i = 0; i < vl.ranges.size(); ++i) order.push_back(i);
    if (!vl.ranges.empty()) {
      std::uint8_t lo = 255, hi = 0;
      for (const auto& r : vl.ranges) {
        lo = std::min(lo, r.level);
        hi = std::max(hi, r.level);
      }
      // The lowest odd level at or above lo: 0 gives 1 and 2 gives 3.
      const unsigned lowest_odd = lo | 1U;
      if (lowest_odd > 126) fatal("Level error");
      // From the highest level down to the lowest odd one, each maximal run of pieces at or above
      // the level is reversed. Levels [0, 1, 1, 2] end in order 0, 3, 2, 1.
      for (unsigned level = hi; level >= lowest_odd; --level) {
        std::size_t i = 0;
        while (i < order.size()) {
          if (vl.ranges[order[i]].level >= level) {
            std::size_t j = i;
            while (j < order.size() && vl.ranges[order[j]].level >= level) ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
          } else {
            ++i;
          }
        }
        if (level == 0) break;
      }
    }

    // Alignment.
    float d = C - vl.w;
    // Negative or NaN slack becomes zero, so overfull lines start at the edge.
    if (!(d > 0.0F)) d = 0.0F;
    float o = 0.0F;
    switch (a) {
      case Align::Left: o = rtl ? d : 0.0F; break;
      case Align::Right: o = rtl ? 0.0F : d; break;
      case Align::Center: o = d * 0.5F; break;
      case Align::Justified: o = 0.0F; break;
      case Align::End: o = d; break;
    }
    // In right-to-left lines the pen starts at C - o and moves leftward. With C = 100, width 80
    // and Align::Left: o = 20, so the pen runs from 80 down to 0.
    x_ = rtl ? C - o : o;
    if (hinting_) x_ = std::round(x_);
    // The slack is spread over blank glyphs, but not on the last line or on lines without spaces:
    // C = 100, width 88 and 4 spaces give 3 each.
    extra_ = (a == Align::Justified && k + 1 != n && vl.spaces > 0) ? (C - vl.w) / static_cast<float>(vl.spaces) : 0.0F;
    y_ = 0.0F;

    out.glyphs.clear();
    out.decorations.clear();
    out.max_ascent = 0.0F;
    out.max_descent = 0.0F;
    out_ = &out;
    vl_ = &vl;
    if (rtl) {
      // The order list runs left to right, so right-to-left lines emit it backwards, matching a
      // pen that moves leftward.
      for (std::size_t i = order.size(); i-- > 0;) emit_piece(vl.ranges[order[i]]);
    } else {
      for (std::size_t i : order) emit_piece(vl.ranges[i]);
    }

    std::optional<float> lh;
    bool at_least = false;
    // The line height is the largest glyph line height. Any glyph with none marks the height as a
    // minimum; NaN heights are ignored.
    for (const auto& g : out.glyphs) {
      if (!g.line_height_opt) {
        at_least = true;
      } else if (!std::isnan(*g.line_height_opt)) {
        lh = lh ? std::max(*lh, *g.line_height_opt) : *g.line_height_opt;
      }
    }
    out.line_height_opt = lh;
    out.line_height_at_least = at_least;
    // A justified line's width is how far the pen actually travelled.
    out.w = a == Align::Justified ? (rtl ? C - x_ : x_) : vl.w;
  }

 private:
  void move_pen(float amount) { x_ += line_.rtl ? -amount : amount; }

  // The sum of the padding attached at `place` of a word (kBeforeFirst, or
  // after stored glyph `place`).
  float padding_at(const ShapeSpan& span, const ShapeWord& w, bool same_dir, std::size_t place) const {
    const std::size_t m = w.glyphs.size();
    // The word's text range is taken from both end glyphs, since stored glyph order may run
    // against the text.
    const std::size_t ws = std::min(w.glyphs.front().start, w.glyphs.back().start);
    const std::size_t we = std::max(w.glyphs.front().end, w.glyphs.back().end);
    float sum = 0.0F;
    // Finds the last stored glyph that precedes offset in text order, or kBeforeFirst if there is
    // none.
    auto inner_place = [&](std::size_t offset) {
      std::size_t found = kBeforeFirst;
      for (std::size_t i = m; i-- > 0;) {
        const auto& g = w.glyphs[i];
        if (same_dir ? g.start < offset : g.end > offset) {
          found = i;
          break;
        }
      }
      return found;
    };
    for (const auto& mark : span.start_paddings) {
      // Marks must be sorted by offset; the first one past the word ends the scan.
      if (mark.offset > we) break;
      if (mark.offset < ws || mark.amount == 0.0F) continue;
      std::size_t at;
      // A mark at the word's start goes before the first glyph in the same direction, and after
      // the last glyph when reversed.
      if (mark.offset == ws) at = same_dir ? kBeforeFirst : m - 1;
      else if (mark.offset < we) at = inner_place(mark.offset);
      else continue;
      if (at == place) sum += mark.amount;
    }
    for (const auto& mark : span.end_paddings) {
      if (mark.offset > we) break;
      // End marks at or before the word's start belong to earlier words.
      if (mark.offset <= ws || mark.amount == 0.0F) continue;
      std::size_t at;
      if (mark.offset == we) at = same_dir ? m - 1 : kBeforeFirst;
      else at = inner_place(mark.offset);
      if (at == place) sum += mark.amount;
    }
    return sum;
  }

  void emit_piece(const LineRange& r) {
    const bool ellipsis = r.span == kEllipsisSpan;
    const ShapeSpan& span = piece_span(line_, r);
    // True when the piece's level parity matches the line direction, that is, when its glyphs are
    // stored in pen order.
    const bool same_dir = ((r.level & 1) != 0) == line_.rtl;
    const bool padded = !ellipsis && (!span.start_paddings.empty() || !span.end_paddings.empty());
    std::size_t dec = 0;
    for_each_piece_word(span, r, [&](const ShapeWord& w, std::size_t g0, std::size_t g1) {
      const bool pad = padded && !w.glyphs.empty();
      for (std::size_t gi = g0; gi < g1; ++gi) {
        const ShapeGlyph& g = w.glyphs[gi];
        // Leading padding is added only when this word's glyph range includes its first glyph.
        if (pad && gi == 0) move_pen(padding_at(span, w, same_dir, kBeforeFirst));
        const float fs = glyph_font_size(g, font_size_);
        // The advance is fs * x_advance, plus the justification extra for blank words.
        float adv = std::fma(fs, g.x_advance, w.blank ? extra_ : 0.0F);
        if (monospace_) {
          // The advance is rounded to a multiple of q: monospace 8 at fs 16 gives q = 0.5, so 8.3
          // becomes 8.5.
          const float q = *monospace_ / fs;
          adv = std::round(adv / q) * q;
        }
        const float width = hinting_ ? std::round(adv) : adv;
        // Right-to-left pens step back before placing, so x is always the glyph's left edge.
        if (line_.rtl) x_ -= width;

        LayoutGlyph lg;
        lg.start = g.start;
        lg.end = g.end;
        if (ellipsis && vl_->ellipsized && vl_->ellipsis_position) {
          const auto [p, q] = *vl_->ellipsis_position;
          // Ellipsis glyphs collapse onto one text position: p, or q when p is 0.
          lg.start = lg.end = p != 0 ? p : q;
        }
        lg.font_size = fs;
        if (g.metrics_opt) lg.line_height_opt = metrics_from_cache(*g.metrics_opt).line_height;
        lg.font_id = g.font_id;
        lg.glyph_id = g.glyph_id;
        lg.font_weight = g.font_weight;
        lg.cache_key_flags = g.cache_key_flags;
        lg.color_opt = g.color_opt;
        lg.metadata = g.metadata;
        lg.x = x_;
        lg.y = y_;
        lg.w = width;
        lg.ascent = g.ascent * fs;
        lg.descent = g.descent * fs;
        lg.x_offset = g.x_offset;
        lg.y_offset = g.y_offset;
        lg.level = r.level;
        const std::size_t index = out_->glyphs.size();
        out_->glyphs.push_back(lg);

        // The dec cursor carries across the piece's words, so lookups resume where the last match
        // was.
        if (!ellipsis && !span.decorations.empty()) decorate(span, dec, g, index, fs);

        if (!line_.rtl) x_ += width;
        y_ += g.y_advance * fs;
        if (!std::isnan(lg.ascent)) out_->max_ascent = std::max(out_->max_ascent, lg.ascent);
        if (!std::isnan(lg.descent)) out_->max_descent = std::max(out_->max_descent, lg.descent);
        if (pad) move_pen(padding_at(span, w, same_dir, gi));
      }
    });
  }

  void decorate(const ShapeSpan& span, std::size_t& dec, const ShapeGlyph& g, std::size_t index, float fs) {
    const auto& decs = span.decorations;
    // A glyph that precedes the cursor's span, as in reversed runs, restarts the search at the
    // first span.
    if (dec < decs.size() && g.start < decs[dec].start) dec = 0;
    const DecorationSpan* found = nullptr;
    for (std::size_t i = dec; i < decs.size(); ++i) {
      if (decs[i].start <= g.start && g.start < decs[i].end) {
        found = &decs[i];
        dec = i;
        break;
      }
    }
    if (!found) return;
    auto& runs = out_->decorations;
    if (!runs.empty()) {
      DecorationRun& last = runs.back();
      // A glyph with the same decoration parameters extends the last run. Colour and font size
      // stay those of the run's first glyph.
      if (last.decoration == found->decoration && last.underline_offset == found->underline_offset &&
          last.underline_thickness == found->underline_thickness &&
          last.strikethrough_offset == found->strikethrough_offset &&
          last.strikethrough_thickness == found->strikethrough_thickness && last.ascent == found->ascent) {
        last.glyph_end = index + 1;
        return;
      }
    }
    DecorationRun run;
    run.decoration = found->decoration;
    run.underline_offset = found->underline_offset;
    run.underline_thickness = found->underline_thickness;
    run.strikethrough_offset = found->strikethrough_offset;
    run.strikethrough_thickness = found->strikethrough_thickness;
    run.ascent = found->ascent;
    run.color_opt = g.color_opt;
    run.glyph_start = index;
    run.glyph_end = index + 1;
    run.font_size = fs;
    runs.push_back(run);
  }

  const ShapeLine& line_;
  ShapingScratch& scratch_;
  float font_size_;
  std::optional<float> monospace_;
  bool hinting_;
  float x_ = 0.0F;
  float y_ = 0.0F;
  // The extra advance each blank glyph gets on a justified line.
  float extra_ = 0.0F;
  LayoutLine* out_ = nullptr;
  const VisualLine* vl_ = nullptr;
};

}  // namespace

void layout_shape_line(const ShapeLine& line, ShapingScratch& scratch, float font_size, std::optional<float> width_opt,
                       Wrap wrap, Ellipsize ellipsize, std::optional<Align> align_opt, std::vector<LayoutLine>& out,
                       std::optional<float> monospace_width, bool hinting) {
  // Recycle the glyph lists of the previous layout.
  for (auto& l : out) {
    // Old glyph lists are emptied but keep their storage, and are reused for the new lines below.
    l.glyphs.clear();
    scratch.spare_glyph_lists.push_back(std::move(l.glyphs));
  }
  out.clear();

  auto& visual = scratch.visual_lines;
  build_visual_lines(line, font_size, width_opt, wrap, ellipsize, visual, scratch.spare_visual_lines);

  float C = 0.0F;
  // The container width is the given width, or else the widest visual line, ignoring NaN widths.
  if (width_opt) {
    C = *width_opt;
  } else {
    for (const auto& vl : visual)
      if (!std::isnan(vl.w)) C = std::max(C, vl.w);
  }
  // Without an alignment, text aligns to its starting edge.
  const Align a = align_opt.value_or(line.rtl ? Align::Right : Align::Left);

  LineLayouter layouter(line, scratch, font_size, monospace_width, hinting);
  for (std::size_t k = 0; k < visual.size(); ++k) {
    LayoutLine ll;
    if (!scratch.spare_glyph_lists.empty()) {
      ll.glyphs = std::move(scratch.spare_glyph_lists.back());
      scratch.spare_glyph_lists.pop_back();
    } else {
      ll.glyphs.reserve(1);
    }
    layouter.lay_out(visual[k], k, visual.size(), C, a, ll);
    out.push_back(std::move(ll));
  }
  // Always leaves at least one line; an empty one takes the shaped line's height when known.
  if (out.empty()) {
    LayoutLine ll;
    if (line.metrics_opt) ll.line_height_opt = line.metrics_opt->line_height;
    out.push_back(std::move(ll));
  }
}

}  // namespace quillery

namespace quillery {

// Same layout, using the font system's shaping scratch.
void layout_shape_line(const ShapeLine& line, FontSystem& font_system, float font_size,
                       std::optional<float> width_opt, Wrap wrap, Ellipsize ellipsize, std::optional<Align> align_opt,
                       std::vector<LayoutLine>& out, std::optional<float> monospace_width, bool hinting) {
  layout_shape_line(line, font_system.shaping_scratch(), font_size, width_opt, wrap, ellipsize, align_opt, out,
                    monospace_width, hinting);
}

}  // namespace quillery
