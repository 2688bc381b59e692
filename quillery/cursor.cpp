/*
 * Turns viewport points into cursors and moves cursors by motions. hit walks the buffer's layout
 * runs from top to bottom and hands the run under y to hit_run, which finds the glyph and grapheme
 * under x. cursor_motion first moves the cursor back onto a character boundary. It then dispatches
 * the motion through a visitor to helpers that read line text for grapheme and word moves and the
 * buffer's layout for visual-line moves. Up and down carry a remembered glyph column so that
 * repeated vertical moves keep their place, while grapheme, word, home and end moves clear it.
 */
#include "quillery/cursor.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/numeric.h"
#include "quillery/buffer.h"
#include "quillery/text_position.h"

namespace quillery {

namespace {

constexpr std::string_view kTarget = "quillery::buffer";

// A duration as a number and a unit (ns, µs, ms or s), the fraction without
// trailing zeros: "850ns", "12.5µs", "3ms", "1.25s".
std::string duration_text(std::chrono::nanoseconds d) {
  // A negative duration is printed as zero.
  const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(d.count(), 0));
  std::uint64_t unit = 1;
  const char* name = "ns";
  // The largest unit not above the duration is chosen.
  if (ns >= 1'000'000'000) {
    unit = 1'000'000'000;
    name = "s";
  } else if (ns >= 1'000'000) {
    unit = 1'000'000;
    name = "ms";
  } else if (ns >= 1'000) {
    unit = 1'000;
    name = "µs";
  }
  std::string out = fmt::format("{}", ns / unit);
  if (std::uint64_t frac = ns % unit; frac != 0) {
    // The fraction is zero-padded to the unit's digit count before trailing zeros are dropped:
    // 12500ns gives "12", then 500 as "500", then "5", so "12.5µs".
    std::string digits = fmt::format("{:0{}}", frac, unit == 1'000 ? 3 : unit == 1'000'000 ? 6 : 9);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    out += '.';
    out += digits;
  }
  out += name;
  return out;
}

// ---------------------------------------------------------------------------
// Hit testing

std::optional<Cursor> hit_run(const LayoutRun& run, float px) {
  const auto& glyphs = run.glyphs;
  // A run without glyphs, such as an empty line, maps every x to byte 0.
  if (glyphs.empty()) return Cursor(run.line_i, 0, Affinity::Before);
  const std::string_view text = run.text;
  const bool run_rtl = run.rtl;
  std::size_t default_number = glyphs.size();
  // Zero marks a point before the first glyph in reading order: left of it on a left-to-right run,
  // right of it on a right-to-left one. The glyph count means not yet placed.
  if (!run_rtl ? px < glyphs.front().x : px > glyphs.front().x) default_number = 0;

  for (const LayoutGlyph& g : glyphs) {
    // Only a glyph whose horizontal span contains px is examined.
    if (!(g.x <= px && px <= g.x + g.w)) continue;
    const bool rtl = (g.level & 1) != 0;
    // The glyph's cluster; a range off the text is read as far as it goes.
    const std::size_t start = std::min(g.start, text.size());
    const std::size_t end = std::clamp(g.end, start, text.size());
    const std::string_view cluster = text.substr(start, end - start);
    // The glyph's width is split evenly among the graphemes of its cluster. For a glyph at x 10,
    // width 20, with two graphemes, each share is 10. A px of 17 lies in the first share and past
    // its midpoint 15, so the cursor lands after the first grapheme with affinity Before.
    const std::vector<std::size_t> bounds = grapheme_boundaries(cluster);
    const std::size_t count = bounds.size() - 1;
    if (count > 0) {
      const float share = g.w / static_cast<float>(count);
      float gx = g.x;
      for (std::size_t k = 0; k < count; ++k) {
        if (gx <= px && px <= gx + share) {
          // On a right-to-left glyph the right half lies before the grapheme, so the comparison is
          // inverted.
          const bool past = (px >= gx + share * 0.5F) != rtl;
          std::size_t offset = bounds[k];
          if (past) offset = bounds[k + 1];
          return Cursor(run.line_i, g.start + offset, past ? Affinity::Before : Affinity::After);
        }
        gx += share;
      }
    }
    // Reached when no share holds px, as with an empty cluster. The whole glyph is then split at
    // its midpoint.
    const bool past = (px >= g.x + g.w * 0.5F) != rtl;
    return Cursor(run.line_i, g.start + (past ? cluster.size() : 0), past ? Affinity::Before : Affinity::After);
  }

  // A point before the run's first glyph lands at that glyph's start.
  if (default_number == 0) return Cursor(run.line_i, glyphs.front().start, Affinity::After);

  // The run's overall horizontal extent and its largest end byte are found for points that hit no
  // glyph.
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  std::size_t last = 0;
  for (const LayoutGlyph& g : glyphs) {
    left = std::min(left, g.x);
    right = std::max(right, g.x + g.w);
    last = std::max(last, g.end);
  }
  // A point in a gap between glyphs goes to the glyph with the nearest edge. On equal distances
  // the earlier glyph is kept, since the comparison is strict.
  if (left < px && px < right) {
    const LayoutGlyph* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const LayoutGlyph& g : glyphs) {
      const float distance = g.x > px ? g.x - px : px - (g.x + g.w);
      if (!nearest || distance < best) {
        nearest = &g;
        best = distance;
      }
    }
    const bool rtl = (nearest->level & 1) != 0;
    // On the glyph's trailing side in its direction the cursor goes to its end, otherwise to its
    // start.
    if ((!rtl && nearest->x <= px) || (rtl && nearest->x > px)) {
      return Cursor(run.line_i, nearest->end, Affinity::Before);
    }
    return Cursor(run.line_i, nearest->start, Affinity::After);
  }
  // A point beyond the run's far side lands at the largest end byte of any glyph.
  return Cursor(run.line_i, last, Affinity::Before);
}

// ---------------------------------------------------------------------------
// Motions

struct MotionContext {
  Buffer& buffer;
  FontSystem& fs;

  bool line_exists(std::size_t line) const { return line < buffer.lines().size(); }
  const std::string& text(std::size_t line) const { return buffer.lines()[line].text; }
  // A line with no shape is treated as left-to-right.
  bool rtl(std::size_t line) const {
    const ShapeLine* shape = buffer.line_shape(fs, line);
    return shape && shape->rtl;
  }
};

using Result = std::optional<CursorMove>;

Result goto_layout_cursor(MotionContext& m, LayoutCursor lc, std::optional<std::int32_t> x) {
  const std::vector<LayoutLine>* layout = m.buffer.line_layout(m.fs, lc.line);
  if (!layout || layout->empty()) return std::nullopt;
  // The visual-line index is clamped to the last one, so SIZE_MAX selects the line's last visual
  // line.
  const LayoutLine& visual = (*layout)[std::min(lc.layout, layout->size() - 1)];
  Cursor c(lc.line, 0, Affinity::After);
  // A glyph index inside the visual line gives that glyph's start with affinity After. A larger
  // one gives the last glyph's end with affinity Before. An empty visual line keeps byte 0.
  if (lc.glyph < visual.glyphs.size()) {
    c.index = visual.glyphs[lc.glyph].start;
  } else if (!visual.glyphs.empty()) {
    c = Cursor(lc.line, visual.glyphs.back().end, Affinity::Before);
  }
  return CursorMove{c, x};
}

// A remembered column as a glyph index: negative values count as past the
// last glyph.
std::size_t column_glyph(std::int32_t column) {
  // Going through int64 makes a negative column a very large index, which goto_layout_cursor reads
  // as past the last glyph.
  return static_cast<std::size_t>(static_cast<std::int64_t>(column));
}

std::int32_t glyph_column(std::size_t glyph) {
  // Clamping keeps a huge glyph index from wrapping to a negative column.
  return static_cast<std::int32_t>(std::min<std::size_t>(glyph, std::numeric_limits<std::int32_t>::max()));
}

Result previous(MotionContext& m, Cursor c) {
  if (!m.line_exists(c.line)) return std::nullopt;
  if (c.index > 0) {
    const std::vector<std::size_t> bounds = grapheme_boundaries(m.text(c.line));
    // The boundary before the first one not below the index is the previous grapheme start: with
    // bounds {0, 1, 4, 5}, index 4 moves to 1.
    auto it = std::lower_bound(bounds.begin(), bounds.end(), c.index);
    c.index = it == bounds.begin() ? 0 : *(it - 1);
    c.affinity = Affinity::After;
  } else if (c.line > 0) {
    --c.line;
    c.index = m.text(c.line).size();
    c.affinity = Affinity::After;
  }
  return CursorMove{c, std::nullopt};
}

Result next(MotionContext& m, Cursor c) {
  if (!m.line_exists(c.line)) return std::nullopt;
  const std::string& text = m.text(c.line);
  if (c.index < text.size()) {
    const std::vector<std::size_t> bounds = grapheme_boundaries(text);
    auto it = std::lower_bound(bounds.begin(), bounds.end(), c.index);
    // The index moves only when it is itself a boundary with another one after it.
    if (it != bounds.end() && *it == c.index && it + 1 != bounds.end()) {
      c.index = *(it + 1);
      c.affinity = Affinity::Before;
    }
  } else if (m.line_exists(c.line + 1)) {
    c = Cursor(c.line + 1, 0, Affinity::Before);
  }
  return CursorMove{c, std::nullopt};
}

Result previous_word(MotionContext& m, Cursor c) {
  if (!m.line_exists(c.line)) return std::nullopt;
  if (c.index > 0) {
    c.index = previous_word_start(m.text(c.line), c.index);
  } else if (c.line > 0) {
    --c.line;
    c.index = m.text(c.line).size();
  }
  return CursorMove{c, std::nullopt};
}

Result next_word(MotionContext& m, Cursor c) {
  if (!m.line_exists(c.line)) return std::nullopt;
  const std::string& text = m.text(c.line);
  if (c.index < text.size()) {
    c.index = next_word_end(text, c.index);
  } else if (m.line_exists(c.line + 1)) {
    c.line += 1;
    c.index = 0;
  }
  return CursorMove{c, std::nullopt};
}

Result up(MotionContext& m, Cursor c, std::optional<std::int32_t> x) {
  const std::optional<LayoutCursor> lc = m.buffer.layout_cursor(m.fs, c);
  if (!lc) return std::nullopt;
  // A remembered column takes precedence over the current glyph, so passing through a short line
  // does not lose the column.
  const std::int32_t column = x ? *x : glyph_column(lc->glyph);
  LayoutCursor target{0, 0, column_glyph(column)};
  if (lc->layout > 0) {
    target.line = lc->line;
    target.layout = lc->layout - 1;
  } else if (lc->line > 0) {
    target.line = lc->line - 1;
    target.layout = std::numeric_limits<std::size_t>::max();  // its last visual line
  }
  return goto_layout_cursor(m, target, column);
}

Result down(MotionContext& m, Cursor c, std::optional<std::int32_t> x) {
  const std::optional<LayoutCursor> lc = m.buffer.layout_cursor(m.fs, c);
  if (!lc || !m.line_exists(lc->line)) return std::nullopt;
  const std::int32_t column = x ? *x : glyph_column(lc->glyph);
  const std::vector<LayoutLine>* layout = m.buffer.line_layout(m.fs, lc->line);
  LayoutCursor target{lc->line, lc->layout, column_glyph(column)};
  // On the buffer's last visual line the target keeps the current line and visual line, and only
  // the column is reapplied.
  if (layout && lc->layout + 1 < layout->size()) {
    target.layout = lc->layout + 1;
  } else if (m.line_exists(lc->line + 1)) {
    target.line = lc->line + 1;
    target.layout = 0;
  }
  return goto_layout_cursor(m, target, column);
}

Result vertical(MotionContext& m, Cursor c, std::optional<std::int32_t> x, std::int32_t px) {
  // Whole pixels; a line height under one pixel counts as one, where a
  // zero divisor would leave the move undefined.
  const std::int32_t lh = std::max<std::int32_t>(platform::saturating_cast<std::int32_t>(m.buffer.metrics().line_height), 1);
  // Division truncates toward zero: -50 pixels with a line height of 20 gives two steps up, and
  // less than one line height gives no step and an unchanged cursor.
  const std::int32_t n = px / lh;
  CursorMove at{c, x};
  // The step count is 64-bit so that negating the most negative int32 cannot overflow.
  const std::int64_t steps = n < 0 ? -static_cast<std::int64_t>(n) : n;
  for (std::int64_t i = 0; i < steps; ++i) {
    const Result r = n < 0 ? up(m, at.cursor, at.cursor_x_opt) : down(m, at.cursor, at.cursor_x_opt);
    if (!r) return std::nullopt;
    // At the first or last visual line every further step gives the same.
    if (*r == at) break;
    at = *r;
  }
  return at;
}

Result by_direction(MotionContext& m, Cursor c, std::optional<std::int32_t> x, bool backward_on_ltr, bool word) {
  // A cursor on a line that does not exist is returned unchanged rather than as no move.
  if (!m.line_exists(c.line)) return CursorMove{c, x};
  // On a right-to-left line, left and right swap between backward and forward.
  const bool backward = m.rtl(c.line) ? !backward_on_ltr : backward_on_ltr;
  if (word) return backward ? previous_word(m, c) : next_word(m, c);
  return backward ? previous(m, c) : next(m, c);
}

}  // namespace

std::optional<Cursor> hit(const Buffer& buffer, float x, float y) {
  const bool trace = platform::log::enabled(platform::log::Level::Trace, kTarget);
  // The clock is read only when trace logging is on.
  const auto started = trace ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};

  std::optional<Cursor> result;
  LayoutRunIter runs = buffer.layout_runs();
  std::optional<LayoutRun> run = runs.next_layout_run();
  bool first = true;
  while (run) {
    // Reading one run ahead tells whether the current run is the last.
    std::optional<LayoutRun> following = runs.next_layout_run();
    // A point above the first run lands at the start of its line.
    if (first && y < run->line_top) {
      result = Cursor(run->line_i, 0, Affinity::Before);
    } else if (run->line_top <= y && y < run->line_top + run->line_height) {
      result = hit_run(*run, x);
      break;
    } else if (!following && y > run->line_y) {
      result = Cursor(run->line_i, run->text.size(), Affinity::Before);
    }
    first = false;
    run = std::move(following);
  }

  if (trace) {
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    TLOG_TRACE(kTarget, "click({}, {}): {}", x, y, duration_text(took));
  }
  return result;
}

std::optional<CursorMove> cursor_motion(Buffer& buffer, FontSystem& font_system, Cursor cursor,
                                        std::optional<std::int32_t> cursor_x_opt, Motion motion) {
  MotionContext m{buffer, font_system};
  // A position off the line's characters is moved back onto them.
  if (m.line_exists(cursor.line)) cursor.index = floor_char_boundary(m.text(cursor.line), cursor.index);

  struct Visitor {
    MotionContext& m;
    Cursor c;
    std::optional<std::int32_t> x;

    Result operator()(const motion::LayoutCursor& a) const {
      if (!m.line_exists(a.cursor.line)) return std::nullopt;
      return goto_layout_cursor(m, a.cursor, x);
    }
    Result operator()(motion::Previous) const { return previous(m, c); }
    Result operator()(motion::Next) const { return next(m, c); }
    Result operator()(motion::Left) const { return by_direction(m, c, x, true, false); }
    Result operator()(motion::Right) const { return by_direction(m, c, x, false, false); }
    Result operator()(motion::Up) const { return up(m, c, x); }
    Result operator()(motion::Down) const { return down(m, c, x); }
    Result operator()(motion::Home) const { return home(); }
    Result operator()(motion::ParagraphStart) const { return home(); }
    Result operator()(motion::SoftHome) const {
      if (!m.line_exists(c.line)) return std::nullopt;
      const std::string& text = m.text(c.line);
      const std::size_t lead = leading_white_space_len(text);
      // On a line made only of white space, SoftHome goes to byte 0 instead of the line's end.
      return CursorMove{Cursor(c.line, lead == text.size() ? 0 : lead, c.affinity), std::nullopt};
    }
    Result operator()(motion::End) const { return end(); }
    Result operator()(motion::ParagraphEnd) const { return end(); }
    Result operator()(motion::PageUp) const { return page(-1); }
    Result operator()(motion::PageDown) const { return page(1); }
    Result operator()(const motion::Vertical& a) const { return vertical(m, c, x, a.pixels); }
    Result operator()(motion::PreviousWord) const { return previous_word(m, c); }
    Result operator()(motion::NextWord) const { return next_word(m, c); }
    Result operator()(motion::LeftWord) const { return by_direction(m, c, x, true, true); }
    Result operator()(motion::RightWord) const { return by_direction(m, c, x, false, true); }
    // BufferStart does not check that any line exists.
    Result operator()(motion::BufferStart) const { return CursorMove{Cursor(0, 0, c.affinity), std::nullopt}; }
    Result operator()(motion::BufferEnd) const {
      const auto& lines = m.buffer.lines();
      if (lines.empty()) return std::nullopt;
      return CursorMove{Cursor(lines.size() - 1, lines.back().text.size(), c.affinity), std::nullopt};
    }
    Result operator()(const motion::GotoLine& a) const {
      // GotoLine keeps the current visual line and glyph, so it needs the cursor's layout position
      // first.
      const std::optional<LayoutCursor> lc = m.buffer.layout_cursor(m.fs, c);
      if (!lc) return std::nullopt;
      if (!m.line_exists(a.line)) return std::nullopt;
      return goto_layout_cursor(m, LayoutCursor{a.line, lc->layout, lc->glyph}, x);
    }

    Result home() const { return CursorMove{Cursor(c.line, 0, c.affinity), std::nullopt}; }
    Result end() const {
      if (!m.line_exists(c.line)) return std::nullopt;
      return CursorMove{Cursor(c.line, m.text(c.line).size(), c.affinity), std::nullopt};
    }
    Result page(int sign) const {
      const std::optional<float> height = m.buffer.height_opt();
      // Without a viewport height, a page move returns the cursor and remembered column unchanged.
      if (!height) return CursorMove{c, x};
      const std::int32_t h = platform::saturating_cast<std::int32_t>(*height);
      return vertical(m, c, x, sign < 0 ? -h : h);
    }
  };
  return std::visit(Visitor{m, cursor, cursor_x_opt}, motion);
}

}  // namespace quillery
