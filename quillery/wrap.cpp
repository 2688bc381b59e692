/*
 * Breaks one shaped line into visual lines for a width, a wrap mode and an ellipsis setting.
 * Wrapper walks each span's words in text order through SpanWalk, which hides the reversed storage
 * of spans running against the line's direction, measures words from scaled glyph advances plus
 * paddings, and emits LineRange pieces in stored order. Lines are committed one by one; once the
 * ellipsis limit is reached, the rest goes to ellipsize_rest, which fills forward, backward or
 * from both ends and adds the ellipsis piece. Visual lines pass through the spare list so their
 * range vectors keep their storage.
 */
#include "quillery/wrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillery {

const ShapeSpan& piece_span(const ShapeLine& line, const LineRange& range) {
  // kEllipsisSpan names the line's ellipsis span rather than an index; any other value must index
  // an existing span, and either miss ends in fatal.
  if (range.span == kEllipsisSpan) {
    if (!line.ellipsis_span) fatal("ellipsis_span not set");
    return *line.ellipsis_span;
  }
  if (range.span >= line.spans.size()) fatal("index out of range: a line range names a span that does not exist");
  return line.spans[range.span];
}

namespace {

// A position inside a span in walking order (the text's order): before
// glyph `glyph` of word `word`; glyph 0 is the boundary before the word.
struct Pos {
  std::size_t word = 0;
  // Pos{k,0} is also the end of word k-1; normal() brings a position past a word's last glyph to
  // that form so equal boundaries compare equal.
  std::size_t glyph = 0;
  friend bool operator==(const Pos&, const Pos&) = default;
};

// A position in the line: a span and a position in it.
struct LinePos {
  std::size_t span = 0;
  Pos pos;
};

// Padding found by byte offset in the span's padding lists; each amount joins a word's start, end
// or inner part by where its offset falls against the word's byte range.
struct Padding {
  float start = 0.0F;  // before the word's first glyph
  float end = 0.0F;    // after its last glyph
  float inner = 0.0F;  // inside it, carried by its first glyph
};

// A span seen in walking order. Words of a span whose direction differs
// from the line's are stored from the last to the first, and so are their
// glyphs; walking them backwards follows the text again.
class SpanWalk {
 public:
  SpanWalk(const ShapeSpan& span, std::size_t index, bool line_rtl)
      : span_(&span), index_(index), reversed_(((span.level & 1) != 0) != line_rtl), n_(span.words.size()) {}

  std::size_t index() const { return index_; }
  std::size_t size() const { return n_; }
  const ShapeSpan& span() const { return *span_; }
  // When reversed, walking index k reads stored index n-1-k: with three words, k=0 reads stored
  // word 2.
  const ShapeWord& word(std::size_t k) const { return span_->words[reversed_ ? n_ - 1 - k : k]; }
  const ShapeGlyph& glyph(const ShapeWord& w, std::size_t g) const {
    return w.glyphs[reversed_ ? w.glyphs.size() - 1 - g : g];
  }

  // Normalises the end of a word to the start of the next one.
  Pos normal(Pos p) const {
    // Only a position inside the word list whose nonzero glyph index has reached the word's glyph
    // count moves; Pos{k,0} and positions past the last word stay as given.
    if (p.word < n_ && p.glyph > 0 && p.glyph >= word(p.word).glyphs.size()) return {p.word + 1, 0};
    return p;
  }

  // The stored-order range of the walking-order range [from, to).
  LineRange range(Pos from, Pos to) const {
    LineRange r;
    r.span = index_;
    r.level = span_->level;
    if (!reversed_) {
      r.start_word = from.word;
      r.start_glyph = from.glyph;
      r.end_word = to.word;
      r.end_glyph = to.glyph;
      return r;
    }
    // In a reversed span the walking start is the stored end and the walking end the stored start,
    // so the two swap before conversion.
    const Pos s = stored(to), e = stored(from);
    r.start_word = s.word;
    r.start_glyph = s.glyph;
    r.end_word = e.word;
    r.end_glyph = e.glyph;
    return r;
  }

 private:
  // A walking boundary as a stored boundary of a reversed span.
  Pos stored(Pos p) const {
    // The boundary before walking word w is the stored boundary before stored word n-w (n=3: {1,0}
    // becomes {2,0}); inside a word, g glyphs walked from its far end leave m-g stored ones, so
    // {0,1} of a four-glyph word becomes {2,3}.
    if (p.glyph == 0) return {n_ - p.word, 0};
    const std::size_t m = span_->words[n_ - 1 - p.word].glyphs.size();
    return {n_ - 1 - p.word, m - p.glyph};
  }

  const ShapeSpan* span_;
  std::size_t index_;
  bool reversed_;
  std::size_t n_;
};

Padding word_padding(const ShapeSpan& span, const ShapeWord& w) {
  Padding pad;
  // Empty words and spans with no padding lists get zero padding without a scan.
  if (w.glyphs.empty() || (span.start_paddings.empty() && span.end_paddings.empty())) return pad;
  const ShapeGlyph& first = w.glyphs.front();
  const ShapeGlyph& last = w.glyphs.back();
  // Both end glyphs are consulted because their order follows the shaping direction; an offset
  // equal to the word's start or end counts as start or end padding, one strictly inside as inner,
  // and any other is ignored.
  const std::size_t ws = std::min(first.start, last.start);
  const std::size_t we = std::max(first.end, last.end);
  for (const auto& m : span.start_paddings) {
    if (m.offset == ws) pad.start += m.amount;
    else if (m.offset > ws && m.offset < we) pad.inner += m.amount;
  }
  for (const auto& m : span.end_paddings) {
    if (m.offset == we) pad.end += m.amount;
    else if (m.offset > ws && m.offset < we) pad.inner += m.amount;
  }
  return pad;
}

class Wrapper {
 public:
  Wrapper(const ShapeLine& line, float font_size, std::optional<float> width_opt, Wrap wrap, Ellipsize ellipsize,
          std::vector<VisualLine>& lines, std::vector<VisualLine>& spare)
      : line_(line),
        font_size_(font_size),
        width_opt_(width_opt),
        c_(width_opt.value_or(std::numeric_limits<float>::infinity())),
        wrap_(wrap),
        ellipsize_(ellipsize),
        lines_(lines),
        spare_(spare) {
    // Without line metrics the line height falls back to the font size; it only serves the height
    // limit of ellipsizing.
    lh_ = line.metrics_opt ? line.metrics_opt->line_height : font_size;
  }

  void run() {
    // Without wrapping the whole line becomes one visual line, cut with an ellipsis when the mode
    // and width call for it.
    if (wrap_ == Wrap::None) {
      ellipsize_rest(LinePos{});
      return;
    }
    if (ellipsize_.mode != Ellipsize::Mode::None) {
      const auto& lim = ellipsize_.limit;
      // If the limit leaves room for only one line (a line limit of 1 or less, or a height under
      // two line heights, e.g. 35 with lines of 20), wrapping is skipped and the whole line is
      // ellipsized at once.
      if ((lim.kind == EllipsisLimit::Kind::Lines && lim.lines <= 1) ||
          (lim.kind == EllipsisLimit::Kind::Height && 2.0F * lh_ > lim.height)) {
        ellipsize_rest(LinePos{});
        return;
      }
    }
    wrap_line();
  }

 private:
  // ---- widths ----
  float fs(const ShapeGlyph& g) const { return glyph_font_size(g, font_size_); }

  float word_width(const SpanWalk& v, const ShapeWord& w) const {
    float sum = 0.0F;
    // Advances are in font units per size, so each is scaled by its glyph's font size.
    for (const auto& g : w.glyphs) sum += fs(g) * g.x_advance;
    const Padding pad = word_padding(v.span(), w);
    return sum + pad.start + pad.end + pad.inner;
  }

  // Width of glyph `g` (walking order) of word `w` while splitting it.
  float glyph_width(const SpanWalk& v, const ShapeWord& w, std::size_t g, const Padding& pad) const {
    const ShapeGlyph& gl = v.glyph(w, g);
    float width = fs(gl) * gl.x_advance;
    // Start and inner padding ride on the first walking glyph, so a split that keeps glyph 0 keeps
    // them; callers add the end padding after the last glyph.
    if (g == 0) width += pad.start + pad.inner;
    return width;
  }

  // Width of word `k` from its walking glyph `g0` on.
  float partial_width(const SpanWalk& v, std::size_t k, std::size_t g0) const {
    const ShapeWord& w = v.word(k);
    if (g0 == 0) return word_width(v, w);
    const Padding pad = word_padding(v.span(), w);
    float sum = 0.0F;
    for (std::size_t g = g0; g < w.glyphs.size(); ++g) sum += glyph_width(v, w, g, pad);
    return sum + pad.end;
  }

  SpanWalk walk(std::size_t si) const { return SpanWalk(line_.spans[si], si, line_.rtl); }

  // ---- lines ----
  VisualLine take_line() {
    if (!spare_.empty()) {
      // A recycled line keeps its range vector's storage; only its contents and flags are reset.
      VisualLine l = std::move(spare_.back());
      spare_.pop_back();
      l.ranges.clear();
      l.w = 0.0F;
      l.spaces = 0;
      l.ellipsized = false;
      l.ellipsis_position.reset();
      return l;
    }
    return VisualLine{};
  }

  void commit() {
    cur_.ellipsized = false;
    cur_.ellipsis_position.reset();
    lines_.push_back(std::move(cur_));
    ++committed_;
    // The next line is started at once so cur_ is always a usable line.
    cur_ = take_line();
  }

  // Commits the current line; when the limit is reached the rest of the
  // line from `at` becomes the last visual line, and the answer is true.
  bool commit_and_check(LinePos at) {
    commit();
    if (ellipsize_.mode == Ellipsize::Mode::None) return false;
    const auto& lim = ellipsize_.limit;
    bool reached = false;
    if (lim.kind == EllipsisLimit::Kind::Lines) {
      // With a line limit, wrapping stops when the line about to start is the last allowed: a
      // limit of 3 stops after two commits, and a limit of 0 acts as 1.
      reached = committed_ + 1 == std::max<std::size_t>(lim.lines, 1);
    } else {
      // With a height limit, wrapping stops when one more line after the next would pass the
      // height: lines of 20 and a height of 70 stop after two commits, since 40+40 exceeds 70.
      reached = static_cast<float>(committed_) * lh_ + 2.0F * lh_ > lim.height;
    }
    if (!reached) return false;
    // The empty current line returns to spare, and the rest of the text from `at` becomes the
    // final, ellipsized line.
    spare_.push_back(std::move(cur_));
    ellipsize_rest(at);
    return true;
  }

  void close(const SpanWalk& v, Pos from, Pos to) { cur_.ranges.push_back(v.range(from, to)); }

  // ---- wrapping ----
  void wrap_line() {
    cur_ = take_line();
    for (std::size_t si = 0; si < line_.spans.size(); ++si) {
      const SpanWalk v = walk(si);
      const std::size_t n = v.size();
      Pos rs{0, 0};
      // rs is where the pending text starts, p its width not yet added to cur_.w, pb the value p
      // had before the latest blank, and b the blanks counted in p.
      float p = 0.0F, pb = 0.0F;
      std::uint32_t b = 0;
      bool prev_blank = false;
      for (std::size_t k = 0; k < n; ++k) {
        const ShapeWord& w = v.word(k);
        const float ww = word_width(v, w);
        const float W = cur_.w;
        // A blank is taken even if it overflows, as long as the text before it fits, so trailing
        // spaces never force a break: with width 100 and 95 used, a blank of 10 still joins the
        // line.
        if (c_ >= W + p + ww || (w.blank && c_ >= W + p)) {
          if (w.blank) {
            pb = p;
            ++b;
          }
          p += ww;
        } else if (wrap_ == Wrap::WordOrGlyph && width_opt_ && ww > *width_opt_) {
          if (p > 0.0F) {
            if (rs != Pos{k, 0}) close(v, rs, {k, 0});
            cur_.w += p;
            cur_.spaces += b;
            if (commit_and_check({si, {k, 0}})) return;
            rs = {k, 0};
            p = 0.0F;
            b = 0;
          }
          if (split_word(v, k, rs, p, b)) return;
        } else if (wrap_ == Wrap::Word || wrap_ == Wrap::WordOrGlyph) {
          // The line ends before the preceding blank, leaving out its width (p-pb) and its count;
          // the blank then falls at the start of the next line, where the reset below drops
          // nothing more.
          if (p > 0.0F && prev_blank) {
            b = b > 0 ? b - 1 : 0;
            const Pos blank_pos{k - 1, 0};
            if (rs != blank_pos) {
              close(v, rs, blank_pos);
              cur_.w += pb;
              cur_.spaces += b;
              if (commit_and_check({si, blank_pos})) return;
            } else if (!cur_.ranges.empty()) {
              if (commit_and_check({si, blank_pos})) return;
            }
          } else if (p > 0.0F && rs != Pos{k, 0}) {
            close(v, rs, {k, 0});
            cur_.w += p;
            cur_.spaces += b;
            if (commit_and_check({si, {k, 0}})) return;
          } else if (!cur_.ranges.empty()) {
            if (commit_and_check({si, {k, 0}})) return;
          }
          // The word starts the (new or still empty) line; a blank is
          // dropped instead.
          b = 0;
          if (w.blank) {
            rs = {k + 1, 0};
            p = 0.0F;
          } else {
            rs = {k, 0};
            p = ww;
          }
        } else {
          // Any other wrap mode splits the overflowing word between glyphs.
          if (split_word(v, k, rs, p, b)) return;
        }
        prev_blank = w.blank;
      }
      // Whatever the span has left stays on the current line, which carries on into the next span.
      if (rs != Pos{n, 0}) close(v, rs, {n, 0});
      cur_.w += p;
      cur_.spaces += b;
    }
    // A final line without ranges goes back to spare instead of being emitted.
    if (!cur_.ranges.empty()) {
      cur_.ellipsized = false;
      cur_.ellipsis_position.reset();
      lines_.push_back(std::move(cur_));
    } else {
      spare_.push_back(std::move(cur_));
    }
  }

  // Splits word `k` between glyphs; true when the limit ended wrapping.
  bool split_word(const SpanWalk& v, std::size_t k, Pos& rs, float& p, std::uint32_t& b) {
    const ShapeWord& w = v.word(k);
    const Padding pad = word_padding(v.span(), w);
    const std::size_t m = w.glyphs.size();
    for (std::size_t g = 0; g < m; ++g) {
      const float gw = glyph_width(v, w, g, pad);
      // The overflowing glyph begins the next line with p set to its width, so it is placed there
      // even when it alone exceeds the width.
      if (c_ < cur_.w + p + gw) {
        const Pos at{k, g};
        if (rs != at) close(v, rs, at);
        cur_.w += p;
        cur_.spaces += b;
        if (commit_and_check({v.index(), at})) return true;
        rs = at;
        p = gw;
        b = 0;
      } else {
        p += gw;
      }
    }
    // End padding belongs after the word's last glyph, whichever line it ends on.
    p += pad.end;
    return false;
  }

  // ---- ellipsis ----
  struct Fill {
    float w = 0.0F;
    std::uint32_t blanks = 0;
    bool cut = false;
    LinePos stop;  // forward fills: where the kept text ends
  };

  // Whether the words after word `k` of span `si` (walking order), to the
  // end of the line, sum to at most `r`.
  bool rest_fits(std::size_t si, std::size_t k, float r) const {
    float sum = 0.0F;
    for (std::size_t s = si; s < line_.spans.size(); ++s) {
      const SpanWalk v = walk(s);
      for (std::size_t j = s == si ? k + 1 : 0; j < v.size(); ++j) {
        sum += word_width(v, v.word(j));
        // Summing stops as soon as the limit is passed.
        if (sum > r) return false;
      }
    }
    return true;
  }

  // Whether the words before word `k` of span `si`, down to `low`, sum to at
  // most `r` (the words still ahead of a backward walk).
  bool rest_fits_backward(std::size_t si, std::size_t k, LinePos low, float r) const {
    float sum = 0.0F;
    // Spans are visited from si down to low.span; in that lowest span only the words from low.pos
    // count, and of its first word only the glyphs from low's glyph on.
    for (std::size_t s = si + 1; s-- > low.span;) {
      const SpanWalk v = walk(s);
      const Pos lo = s == low.span ? low.pos : Pos{0, 0};
      const std::size_t top = s == si ? k : v.size();
      for (std::size_t j = top; j-- > lo.word;) {
        sum += partial_width(v, j, j == lo.word ? lo.glyph : 0);
        if (sum > r) return false;
      }
    }
    return true;
  }

  Fill fill_forward(LinePos from, float limit, bool cutting, float r, std::vector<LineRange>& out) const {
    Fill f;
    for (std::size_t si = from.span; si < line_.spans.size(); ++si) {
      const SpanWalk v = walk(si);
      const std::size_t n = v.size();
      const Pos rs = si == from.span ? v.normal(from.pos) : Pos{0, 0};
      std::uint32_t sb = 0;
      for (std::size_t k = rs.word; k < n; ++k) {
        const std::size_t g0 = k == rs.word ? rs.glyph : 0;
        const float ww = partial_width(v, k, g0);
        const ShapeWord& w = v.word(k);
        // Without cutting every word is taken. With cutting, a word is taken if it fits and either
        // the ellipsis still fits after it or the rest of the line fits without one: limit 100,
        // ellipsis 10, 85 taken, a last word of 12 gives 97, and the empty rest fits.
        if (!cutting || (f.w + ww <= limit && (f.w + ww + r <= limit || rest_fits(si, k, r)))) {
          f.w += ww;
          if (w.blank && g0 == 0) ++sb;
          continue;
        }
        // The first word not taken is cut between glyphs.
        const float reduced = std::max(limit - r, 0.0F);
        const Padding pad = word_padding(v.span(), w);
        std::size_t g = g0;
        while (g < w.glyphs.size()) {
          const float gw = glyph_width(v, w, g, pad);
          if (!(f.w + gw <= reduced)) break;
          f.w += gw;
          ++g;
        }
        // A stop at the word's end is normalised to the next word's start, so the ranges and
        // f.stop name that boundary in one form.
        const Pos end = v.normal({k, g});
        if (rs != end) out.push_back(v.range(rs, end));
        f.blanks += sb;
        f.cut = true;
        f.stop = {si, end};
        return f;
      }
      if (rs != Pos{n, 0}) out.push_back(v.range(rs, {n, 0}));
      f.blanks += sb;
    }
    // A fill that ends without a cut stops past the last span.
    f.stop = {line_.spans.size(), {}};
    return f;
  }

  // Fills from the end of the line backwards, down to `low`; the ranges are
  // appended to `out` in text order.
  Fill fill_backward(LinePos low, float limit, bool cutting, float r, std::vector<LineRange>& out) const {
    Fill f;
    const std::size_t first = out.size();
    for (std::size_t si = line_.spans.size(); si-- > low.span;) {
      const SpanWalk v = walk(si);
      const std::size_t n = v.size();
      const Pos lo = si == low.span ? v.normal(low.pos) : Pos{0, 0};
      const Pos re{n, 0};
      Pos rs = re;
      std::uint32_t sb = 0;
      for (std::size_t k = n; k-- > lo.word;) {
        const std::size_t g0 = k == lo.word ? lo.glyph : 0;
        const float ww = partial_width(v, k, g0);
        const ShapeWord& w = v.word(k);
        if (!cutting || (f.w + ww <= limit && (f.w + ww + r <= limit || rest_fits_backward(si, k, low, r)))) {
          f.w += ww;
          // rs moves down to the start of the taken part, so [rs, re) grows towards the span's
          // start.
          rs = {k, g0};
          if (w.blank && g0 == 0) ++sb;
          continue;
        }
        const float reduced = std::max(limit - r, 0.0F);
        const Padding pad = word_padding(v.span(), w);
        const std::size_t m = w.glyphs.size();
        std::size_t g = m;
        while (g > g0) {
          float gw = glyph_width(v, w, g - 1, pad);
          // Walking back from the last glyph, the word's end padding counts with it; start and
          // inner padding come with glyph 0.
          if (g == m) gw += pad.end;
          if (!(f.w + gw <= reduced)) break;
          f.w += gw;
          --g;
        }
        rs = v.normal({k, g});
        if (rs != re) out.push_back(v.range(rs, re));
        f.blanks += sb;
        f.cut = true;
        f.stop = {si, rs};
        // Ranges were appended from the last span to the first; reversing only the ones appended
        // here puts them in text order and leaves earlier entries of `out` in place.
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        return f;
      }
      if (rs != re) out.push_back(v.range(rs, re));
      f.blanks += sb;
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    f.stop = low;
    return f;
  }

  std::uint8_t line_level() const { return line_.rtl ? 1 : 0; }

  // The ellipsis piece spans word 0 of the ellipsis span whole, from {0,0} to {1,0}.
  static LineRange ellipsis_piece(std::uint8_t level) {
    LineRange r;
    r.span = kEllipsisSpan;
    r.start_word = 0;
    r.start_glyph = 0;
    r.end_word = 1;
    r.end_glyph = 0;
    r.level = level;
    return r;
  }

  // Only scaled advances count, no padding; a line without an ellipsis span gives 0.
  float ellipsis_width() const {
    if (!line_.ellipsis_span) return 0.0F;
    float e = 0.0F;
    for (const auto& w : line_.ellipsis_span->words)
      for (const auto& g : w.glyphs) e += fs(g) * g.x_advance;
    return e;
  }

  void ellipsize_rest(LinePos from) {
    const float e = ellipsis_width();
    VisualLine vl = take_line();
    auto& R = vl.ranges;
    const bool width_given = width_opt_.has_value();
    const auto mode = ellipsize_.mode;
    if (mode == Ellipsize::Mode::Start && width_given) {
      // Start mode keeps the end of the text, filling backward from the line's end down to `from`.
      const Fill f = fill_backward(from, c_, true, e, R);
      vl.w = f.w;
      vl.spaces = f.blanks;
      if (f.cut) {
        // The ellipsis takes the level of the piece it precedes, or the line's level when nothing
        // was kept.
        R.insert(R.begin(), ellipsis_piece(R.empty() ? line_level() : R.front().level));
        vl.w += e;
        vl.ellipsized = true;
      }
    } else if (mode == Ellipsize::Mode::Middle && width_given) {
      const Fill whole = fill_forward(from, c_, true, e, R);
      // Middle mode: when the whole rest fits, no ellipsis is needed.
      if (!whole.cut && whole.w <= c_) {
        vl.w = whole.w;
        vl.spaces = whole.blanks;
      } else {
        R.clear();
        // Otherwise the head takes up to half the width with no reserve, and the tail fills back
        // from the head's stop with what the ellipsis leaves: width 100, ellipsis 10 and a 48-wide
        // head leave 42 for the tail.
        const Fill head = fill_forward(from, c_ * 0.5F, true, 0.0F, R);
        if (R.empty()) {
          // With no head text at all, the line shows only the ellipsis, if it is narrower than the
          // width and the head was cut.
          if (e < c_ && head.cut) {
            R.push_back(ellipsis_piece(line_level()));
            vl.w = e;
            vl.ellipsized = true;
          } else {
            vl.w = head.w;
            vl.spaces = head.blanks;
          }
        } else if (!head.cut) {
          vl.w = head.w;
          vl.spaces = head.blanks;
        } else {
          VisualLine tail_line = take_line();
          auto& T = tail_line.ranges;
          const Fill tail = fill_backward(head.stop, std::max(c_ - head.w - e, 0.0F), true, 0.0F, T);
          std::uint8_t level = R.back().level;
          // The ellipsis takes the head's level unless the tail starts at a different one; then it
          // takes the line's level.
          if (!T.empty() && T.front().level != level) level = line_level();
          R.push_back(ellipsis_piece(level));
          R.insert(R.end(), T.begin(), T.end());
          vl.w = e + head.w + tail.w;
          vl.spaces = head.blanks + tail.blanks;
          vl.ellipsized = true;
          // The tail line's ranges were copied into R, so the line goes back to spare for its
          // storage.
          spare_.push_back(std::move(tail_line));
        }
      }
    } else {
      // Cutting only happens here for End with a width: Start with a width was handled above, and
      // without a width c_ is infinite.
      const bool cutting = (mode == Ellipsize::Mode::Start || mode == Ellipsize::Mode::End) && std::isfinite(c_);
      const Fill f = fill_forward(from, c_, cutting, e, R);
      vl.w = f.w;
      vl.spaces = f.blanks;
      if (f.cut) {
        R.push_back(ellipsis_piece(R.empty() ? line_level() : R.back().level));
        vl.w += e;
        vl.ellipsized = true;
      }
    }
    if (vl.ellipsized) vl.ellipsis_position = ellipsis_position(R);
    // An empty result goes back to spare and adds no visual line.
    if (R.empty()) {
      spare_.push_back(std::move(vl));
      return;
    }
    lines_.push_back(std::move(vl));
  }

  std::pair<std::size_t, std::size_t> ellipsis_position(const std::vector<LineRange>& ranges) const {
    std::size_t at = 0;
    while (at < ranges.size() && ranges[at].span != kEllipsisSpan) ++at;
    std::optional<std::size_t> before, after;
    // before is the largest glyph end byte in the nearest preceding piece holding glyphs; the loop
    // stops once it is set.
    for (std::size_t i = at; i-- > 0 && !before;) {
      const ShapeSpan& span = piece_span(line_, ranges[i]);
      for_each_piece_word(span, ranges[i], [&](const ShapeWord& w, std::size_t g0, std::size_t g1) {
        for (std::size_t g = g0; g < g1; ++g) before = std::max(before.value_or(0), w.glyphs[g].end);
      });
    }
    // after is the smallest glyph start byte in the nearest following piece holding glyphs.
    for (std::size_t i = at + 1; i < ranges.size() && !after; ++i) {
      const ShapeSpan& span = piece_span(line_, ranges[i]);
      for_each_piece_word(span, ranges[i], [&](const ShapeWord& w, std::size_t g0, std::size_t g1) {
        for (std::size_t g = g0; g < g1; ++g)
          after = std::min(after.value_or(std::numeric_limits<std::size_t>::max()), w.glyphs[g].start);
      });
    }
    // With nothing after the ellipsis, the hidden text reaches the largest glyph end in the whole
    // line.
    if (!after) {
      std::size_t end = 0;
      for (const auto& s : line_.spans)
        for (const auto& w : s.words)
          for (const auto& g : w.glyphs) end = std::max(end, g.end);
      after = end;
    }
    // With no kept text before the ellipsis, the hidden range starts at 0.
    return {before.value_or(0), *after};
  }

  const ShapeLine& line_;
  float font_size_;
  std::optional<float> width_opt_;
  float c_;
  Wrap wrap_;
  Ellipsize ellipsize_;
  float lh_ = 0.0F;
  std::vector<VisualLine>& lines_;
  std::vector<VisualLine>& spare_;
  VisualLine cur_;
  std::size_t committed_ = 0;
};

}  // namespace

void build_visual_lines(const ShapeLine& line, float font_size, std::optional<float> width_opt, Wrap wrap,
                        Ellipsize ellipsize, std::vector<VisualLine>& lines, std::vector<VisualLine>& spare) {
  // The previous visual lines move to spare first, so their vectors are reused as `lines` is
  // rebuilt.
  for (auto& l : lines) spare.push_back(std::move(l));
  lines.clear();
  Wrapper(line, font_size, width_opt, wrap, ellipsize, lines, spare).run();
}

}  // namespace quillery
