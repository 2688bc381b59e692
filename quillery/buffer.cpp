/*
 * Holds a multi-line text as BufferLines and works out, on demand, which lines to shape and where
 * the viewport sits. The text setters split their input into lines: set_buffer_text at line
 * endings, set_rich_text at bidi paragraphs. Both reuse existing line storage, reset the scroll
 * and set TEXT_SET in dirty_, while setting changes set RELAYOUT or SCROLL. shape_until_scroll
 * consumes dirty_ and lays out lines from the scroll line to the viewport bottom. It also
 * normalises scroll_ so it neither points above the text nor leaves space below while earlier
 * lines exist. shape_until_cursor runs that pass, moves the scroll to reveal a cursor and runs it
 * again; LayoutRunIter then reads the laid-out lines.
 */
#include "quillery/buffer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "quillery/fatal.h"
#include "quillery/font/system.h"
#include "quillery/text_position.h"

namespace quillery {

namespace {

constexpr std::string_view kTarget = "quillery::buffer";

// A font size or line height that is not a positive number (0, negative or
// NaN) would stall scrolling and divide by zero: it becomes the smallest
// positive normal value.
float positive_or_smallest(float v) {
  // The negated test also sends NaN here, since every comparison with NaN is false.
  if (!(v > 0.0F)) return std::numeric_limits<float>::min();
  return v;
}

Metrics sanitize_metrics(Metrics m) { return {positive_or_smallest(m.font_size), positive_or_smallest(m.line_height)}; }

// With equal modes and None, the limits are not compared; otherwise only the limit field of the
// shared kind counts, so a Lines limit ignores heights.
bool same_ellipsize(const Ellipsize& a, const Ellipsize& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == Ellipsize::Mode::None) return true;
  if (a.limit.kind != b.limit.kind) return false;
  if (a.limit.kind == EllipsisLimit::Kind::Lines) return a.limit.lines == b.limit.lines;
  return a.limit.height == b.limit.height;
}

bool same_scroll(const Scroll& a, const Scroll& b) {
  // A NaN offset never equals anything, itself included.
  return a.line == b.line && a.vertical == b.vertical && a.horizontal == b.horizontal;
}

bool is_paragraph_separator(char32_t c) {
  return u_charDirection(static_cast<UChar32>(c)) == U_BLOCK_SEPARATOR;
}

}  // namespace

// ---------------------------------------------------------------------------
// Line splitting

std::vector<LineEndingPiece> line_endings(std::string_view text) {
  // Example: "a", CR, LF, "b", LF gives {0,1,CrLf} and {3,4,Lf}; start then equals the size, so no
  // empty piece follows. LF then CR is one LfCr ending, and a lone CR or LF is one Cr or Lf
  // ending.
  std::vector<LineEndingPiece> out;
  std::size_t start = 0;
  const std::size_t end = text.size();
  while (start < end) {
    const std::size_t p = text.find_first_of("\r\n", start);
    if (p == std::string_view::npos) {
      out.push_back({start, end, LineEnding::None});
      break;
    }
    LineEnding ending;
    std::size_t len = 1;
    if (end - p >= 2 && text[p] == '\r' && text[p + 1] == '\n') {
      ending = LineEnding::CrLf;
      len = 2;
    } else if (end - p >= 2 && text[p] == '\n' && text[p + 1] == '\r') {
      ending = LineEnding::LfCr;
      len = 2;
    } else {
      ending = text[p] == '\n' ? LineEnding::Lf : LineEnding::Cr;
    }
    out.push_back({start, p, ending});
    start = p + len;
  }
  return out;
}

std::vector<ParagraphRange> bidi_paragraph_ranges(std::string_view text) {
  std::vector<ParagraphRange> ranges;
  // The fast path takes only printable ASCII, tab, LF and CR. Only LF cuts here, so a lone CR
  // stays inside a paragraph, whereas the general path below ends a paragraph at it.
  const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b < 0x80 && (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') && b != 0x7F;
  });
  if (plain) {
    // Cut at each line feed; the line feed belongs to no range.
    std::size_t start = 0;
    // Example: "a", CR, LF, "b" gives [0,2) and [3,4), and the trimming loop below drops the CR,
    // leaving [0,1). A text ending in LF adds no empty final range.
    for (std::size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', start)) {
      ranges.push_back({start, p});
      start = p + 1;
    }
    if (start < text.size()) ranges.push_back({start, text.size()});
  } else {
    // UAX #9 rule P1: a paragraph ends after each paragraph separator (bidi
    // class B), which stays with the paragraph it ends; CR LF is one
    // separator.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
      const CharAt ch = char_at(text, i);
      std::size_t next = i + ch.len;
      if (is_paragraph_separator(ch.c)) {
        // CR LF is joined so that both bytes go to the same range.
        if (ch.c == '\r' && next < text.size() && text[next] == '\n') ++next;
        ranges.push_back({start, next});
        start = next;
      }
      i = next;
    }
    if (start < text.size()) ranges.push_back({start, text.size()});
  }
  // Leave out each paragraph's final separator; a final CR LF is left out
  // whole, so no carriage return stays behind in the text.
  for (ParagraphRange& r : ranges) {
    if (r.end == r.start) continue;
    // Finds the start of the range's last character, which may be several bytes long.
    const std::size_t last = prev_char_boundary(text, r.end);
    if (!is_paragraph_separator(char_at(text, last).c)) continue;
    // For CR LF both bytes are dropped; any other separator drops only its own bytes.
    if (text[last] == '\n' && last > r.start && text[last - 1] == '\r') {
      r.end = last - 1;
    } else {
      r.end = last;
    }
  }
  return ranges;
}

std::vector<std::string_view> bidi_paragraphs(std::string_view text) {
  std::vector<std::string_view> out;
  // The views borrow text, which must outlive them.
  for (const ParagraphRange& r : bidi_paragraph_ranges(text)) out.push_back(text.substr(r.start, r.end - r.start));
  return out;
}

// ---------------------------------------------------------------------------
// Layout runs

float visual_line_height(const LayoutLine& line, float line_height) {
  float h = line_height;
  if (line.line_height_opt) {
    const float own = *line.line_height_opt;
    // Example with a buffer height of 20: an own height of 16 gives 20 with at-least and 16
    // without it, and an own height of 24 gives 24 either way.
    h = line.line_height_at_least ? (own > line_height ? own : line_height) : own;
  }
  return h >= 0.0F ? h : 0.0F;  // NaN and negative heights count as 0
}

// Copies the scroll, line height and viewport height at construction; the buffer's lines are
// borrowed and must stay alive while iterating.
LayoutRunIter::LayoutRunIter(const Buffer& buffer)
    : buffer_(&buffer),
      line_i_(buffer.scroll_.line),
      line_height_(buffer.metrics_.line_height),
      vertical_(buffer.scroll_.vertical),
      height_opt_(buffer.height_opt_) {}

std::optional<LayoutRun> LayoutRunIter::next_layout_run() {
  while (!done_ && line_i_ < buffer_->lines_.size()) {
    const BufferLine& line = buffer_->lines_[line_i_];
    const ShapeLine* shape = line.shape_opt.get_opt();
    const std::vector<LayoutLine>* layout = line.layout_opt.get_opt();
    // The walk stops at the first line without a shape or layout, even if later lines have them.
    if (!shape || !layout) {
      done_ = true;
      break;
    }
    while (layout_i_ < layout->size()) {
      const LayoutLine& ll = (*layout)[layout_i_++];
      const float h = visual_line_height(ll, line_height_);
      // y0_ sums the heights of the visual lines already walked from the scroll line, so top is
      // this visual line's top relative to the viewport.
      const float top = y0_ - vertical_;
      // The glyph box (ascent plus descent) is centred in h, with the baseline at its ascent.
      // Example: h 20, ascent 12, descent 4 gives line_y = top + 2 + 12.
      const float line_y = top + (h - (ll.max_ascent + ll.max_descent)) * 0.5F + ll.max_ascent;
      total_height_ += h;
      // Once a visual line's top is below the viewport bottom, iteration ends for good.
      if (height_opt_ && line_y - ll.max_ascent > *height_opt_) {
        done_ = true;
        return std::nullopt;
      }
      y0_ += h;
      // Lines whose descent ends above the viewport top are skipped, but they still advance y0_.
      if (line_y + ll.max_descent >= 0.0F) {
        return LayoutRun{line_i_, line.text, shape->rtl, ll.glyphs, ll.decorations, line_y, top, h, ll.w};
      }
    }
    ++line_i_;
    // The next buffer line restarts its visual line index. A run returned mid-line leaves
    // layout_i_ in place, so the next call resumes there.
    layout_i_ = 0;
  }
  done_ = true;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Buffer

Buffer::Buffer(Metrics metrics) : metrics_(sanitize_metrics(metrics)) {}

Buffer new_buffer(FontSystem& font_system, Metrics metrics) {
  Buffer buffer(metrics);
  // Empty text still yields one empty line, so the new buffer has exactly one line.
  buffer.set_buffer_text("", Attrs{}, Shaping::Advanced, std::nullopt);
  buffer.shape_until_scroll(font_system);
  return buffer;
}

void Buffer::set_buffer_text(std::string_view text, const Attrs& attrs, Shaping shaping,
                             std::optional<Align> align_opt) {
  // Owns the replacement text; text points into it until the function returns.
  std::string sanitized;
  if (!is_valid_utf8(text)) {
    sanitized = sanitize_utf8(text);
    text = sanitized;
  }
  std::size_t n = 0;
  auto put = [&](std::string_view piece, LineEnding ending) {
    // An existing line n is refilled in place, with its attribute list reset to attrs, so its
    // storage is reused.
    if (n < lines_.size()) {
      BufferLine& line = lines_[n];
      AttrsList list = take_attrs_list(line);
      list.reset(attrs);
      refill_line(line, piece, ending, std::move(list), shaping);
    } else {
      lines_.push_back(new_line(std::string(piece), ending, AttrsList(attrs), shaping));
    }
    ++n;
  };
  // Example: "a" then LF makes the piece {0,1,Lf}; last is Lf, so an empty None line follows and
  // there are two lines. Plain "a" ends with None and gives one line. Empty text gives no piece,
  // and n == 0 adds the single empty line.
  LineEnding last = LineEnding::Lf;
  for (const LineEndingPiece& p : line_endings(text)) {
    put(text.substr(p.start, p.end - p.start), p.ending);
    last = p.ending;
  }
  if (n == 0 || last != LineEnding::None) put({}, LineEnding::None);
  // Drops the lines left over from a longer previous text.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(n), lines_.end());
  if (align_opt) {
    for (BufferLine& line : lines_) set_align(line, align_opt);
  }
  scroll_ = Scroll{};
  dirty_ |= BufferDirty::TEXT_SET;
  redraw_ = true;
}

void Buffer::set_rich_text(FontSystem& font_system, std::span<const RichSpan> spans, const Attrs& default_attrs) {
  // The spans' texts as one string; each span keeps its byte range in it.
  struct Placed {
    std::size_t start;
    std::size_t end;
    const Attrs* attrs;
  };
  std::string joined;
  std::vector<Placed> placed;
  // Each Placed points at its span's attrs, which live in spans for this whole call.
  placed.reserve(spans.size());
  for (const RichSpan& s : spans) {
    const std::size_t start = joined.size();
    if (is_valid_utf8(s.text)) {
      joined.append(s.text);
    } else {
      // Ill-formed span text is replaced before joining, so all byte ranges refer to the sanitized
      // form.
      joined.append(sanitize_utf8(s.text));
    }
    placed.push_back({start, joined.size(), &s.attrs});
  }
  const std::vector<ParagraphRange> paragraphs = bidi_paragraph_ranges(joined);

  std::size_t n = 0;
  // The working list and string come out of line n when it exists, so
  // their storage is reused.
  auto take_working = [&](AttrsList& list, std::string& text) {
    if (n < lines_.size()) {
      list = take_attrs_list(lines_[n]);
      text = std::move(lines_[n].text);
    } else {
      list = AttrsList(default_attrs);
      text = std::string();
    }
    list.reset(default_attrs);
    text.clear();
  };
  auto commit = [&](AttrsList& list, std::string& text) {
    if (n >= lines_.size()) lines_.push_back(empty_line());
    BufferLine& line = lines_[n];
    // The line is refilled with an empty text and then given the built string by move, so the
    // working string's buffer passes to it.
    refill_line(line, std::string_view{}, std::move(list));
    line.text = std::move(text);
    ++n;
  };

  AttrsList list(default_attrs);
  std::string text;
  take_working(list, text);
  // With no spans, or an empty joined text, a single empty line is committed.
  if (paragraphs.empty() || placed.empty()) {
    commit(list, text);
  } else {
    std::size_t pi = 0;
    std::size_t si = 0;
    // Two indexes walk paragraphs and spans together, and each step appends the overlap of the
    // current pair. Example: spans "ab"+LF [0,3) and "cd" [3,5), paragraphs [0,2) and [3,5). Pair
    // (0,0) appends "ab" and commits; pair (1,0) overlaps nothing, so the span advances; pair
    // (1,1) appends "cd" and commits.
    while (pi < paragraphs.size()) {
      const ParagraphRange& para = paragraphs[pi];
      const Placed& span = placed[si];
      const std::size_t start = std::max(span.start, para.start);
      const std::size_t end = std::min(span.end, para.end);
      if (start < end) {
        const std::size_t at = text.size();
        text.append(joined, start, end - start);
        // Attributes equal to the list's defaults need no span of their own.
        if (!(*span.attrs == list.defaults())) list.add_span({at, text.size()}, *span.attrs);
      } else if (text.empty() && span.attrs->metrics_opt) {
        // An empty line takes the span's size and line height.
        list.reset(*span.attrs);
      }
      // A span ending inside the paragraph gives way to the next span; otherwise the paragraph is
      // done. The span index is kept across paragraphs, because one span may cover several.
      if (span.end < para.end && si + 1 < placed.size()) {
        ++si;
      } else {
        commit(list, text);
        ++pi;
        if (pi < paragraphs.size()) take_working(list, text);
      }
    }
  }
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(n), lines_.end());
  // Alignment is cleared on every line.
  for (BufferLine& line : lines_) set_align(line, std::nullopt);
  scroll_ = Scroll{};
  dirty_ |= BufferDirty::TEXT_SET;
  redraw_ = true;
  // Unlike set_buffer_text, this shapes at once.
  shape_until_scroll(font_system);
}

Cursor Buffer::clamp_cursor(Cursor cursor) const {
  if (lines_.empty()) return Cursor(0, 0, cursor.affinity);
  cursor.line = std::min(cursor.line, lines_.size() - 1);
  cursor.index = floor_char_boundary(lines_[cursor.line].text, cursor.index);
  return cursor;
}

// --- settings ---

void Buffer::mark_relayout() {
  dirty_ |= BufferDirty::RELAYOUT;
  redraw_ = true;
}

void Buffer::set_metrics(Metrics metrics) {
  metrics = sanitize_metrics(metrics);
  // The comparison happens after sanitizing, so repeating a NaN or zero setting changes nothing.
  if (metrics.font_size == metrics_.font_size && metrics.line_height == metrics_.line_height) return;
  metrics_ = metrics;
  mark_relayout();
}

void Buffer::set_size(std::optional<float> width_opt, std::optional<float> height_opt) {
  bool changed = false;
  if (width_opt != width_opt_) {
    width_opt_ = width_opt;
    changed = true;
  }
  if (height_opt != height_opt_) {
    height_opt_ = height_opt;
    changed = true;
  }
  if (changed) mark_relayout();
}

void Buffer::set_wrap(Wrap wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  mark_relayout();
}

void Buffer::set_ellipsize(Ellipsize ellipsize) {
  if (same_ellipsize(ellipsize, ellipsize_)) return;
  ellipsize_ = ellipsize;
  mark_relayout();
}

void Buffer::set_monospace_width(std::optional<float> monospace_width) {
  if (monospace_width == monospace_width_) return;
  monospace_width_ = monospace_width;
  mark_relayout();
}

void Buffer::set_tab_width(std::uint16_t tab_width) {
  // A width of 0 becomes 1.
  tab_width = std::max<std::uint16_t>(tab_width, 1);
  if (tab_width == tab_width_) return;
  tab_width_ = tab_width;
  // Tab stops are placed while shaping: lines with tabs shape again.
  for (BufferLine& line : lines_) {
    if (line.text.find('\t') != std::string::npos) reset_line_shaping(line);
  }
  mark_relayout();
}

void Buffer::set_hinting(bool hinting) {
  if (hinting == hinting_) return;
  hinting_ = hinting;
  mark_relayout();
}

void Buffer::set_direction(ParagraphDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  // Direction affects shaping, so every line is reshaped.
  for (BufferLine& line : lines_) reset_line_shaping(line);
  mark_relayout();
}

void Buffer::set_scroll(Scroll scroll) {
  if (same_scroll(scroll, scroll_)) return;
  scroll_ = scroll;
  dirty_ |= BufferDirty::SCROLL;
  redraw_ = true;
}

// --- shaping passes ---

const std::vector<LayoutLine>* Buffer::line_layout(FontSystem& font_system, std::size_t line_i) {
  // The pointer refers into lines_ and stays valid only while lines_ is not resized.
  if (line_i >= lines_.size()) return nullptr;
  return &layout(lines_[line_i], font_system, metrics_.font_size, width_opt_, wrap_, ellipsize_, monospace_width_,
                 tab_width_, hinting_, direction_);
}

const ShapeLine* Buffer::line_shape(FontSystem& font_system, std::size_t line_i) {
  if (line_i >= lines_.size()) return nullptr;
  return &shape_line(lines_[line_i], font_system, tab_width_, direction_);
}

// Precondition: line_i < lines_.size(). A line without a layout counts 0.
float Buffer::line_total_height(std::size_t line_i) const {
  float sum = 0.0F;
  if (const auto* layout = lines_[line_i].layout_opt.get_opt()) {
    for (const LayoutLine& ll : *layout) sum += visual_line_height(ll, metrics_.line_height);
  }
  return sum;
}

void Buffer::shape_until_scroll(FontSystem& font_system) {
  if (dirty_ != 0) {
    // On a relayout without a new text, lines holding both a shape and a layout have their layouts
    // marked stale, so they rebuild with the new settings.
    if (!(dirty_ & BufferDirty::TEXT_SET) && (dirty_ & BufferDirty::RELAYOUT)) {
      for (BufferLine& line : lines_) {
        if (line.shape_opt.is_used() && line.layout_opt.is_used()) line.layout_opt.mark_stale();
      }
    }
    redraw_ = true;
    dirty_ = 0;
  } else {
    // With nothing dirty, the pass runs only when some line reports a cached shape or layout.
    const bool stale = std::any_of(lines_.begin(), lines_.end(), [](const BufferLine& line) {
      return line.shape_opt.is_cached() || line.layout_opt.is_cached();
    });
    if (!stale) return;
    redraw_ = true;
  }

  // A scroll line past the end, as after the text shrank, snaps to the top of the last line.
  if (scroll_.line >= lines_.size()) {
    scroll_.line = lines_.empty() ? 0 : lines_.size() - 1;
    scroll_.vertical = 0.0F;
  }
  // A NaN offset would hide every line and lay out the whole text.
  if (std::isnan(scroll_.vertical)) scroll_.vertical = 0.0F;
  const Scroll old = scroll_;

  for (;;) {
    while (scroll_.vertical < 0.0F && scroll_.line > 0) {
      --scroll_.line;
      line_layout(font_system, scroll_.line);
      scroll_.vertical += line_total_height(scroll_.line);
    }
    if (scroll_.vertical < 0.0F) scroll_.vertical = 0.0F;

    // limit is the viewport bottom measured from the scroll line's top. Without a height it is
    // infinite, and every following line is laid out.
    const float limit = scroll_.vertical + (height_opt_ ? *height_opt_ : std::numeric_limits<float>::infinity());
    float sum = 0.0F;
    // Example: offset 50 over lines of height 20 moves the scroll line twice, ending at offset 10,
    // because each advance makes the next i the scroll line.
    for (std::size_t i = scroll_.line; i < lines_.size(); ++i) {
      if (sum > limit) break;
      line_layout(font_system, i);
      const float h = line_total_height(i);
      sum += h;
      // A line of no height is never scrolled past: with only such lines
      // left the pass would go back and forth for ever.
      if (i == scroll_.line && h > 0.0F && scroll_.vertical >= h) {
        ++scroll_.line;
        scroll_.vertical -= h;
      }
    }
    if (sum < limit && scroll_.line > 0) {
      scroll_.vertical -= limit - sum;
      continue;
    }
    break;
  }
  // The pass can move the scroll on its own, which also needs a redraw.
  if (!same_scroll(old, scroll_)) redraw_ = true;
  TLOG_TRACE(kTarget, "shape_until_scroll: line {} vertical {}", scroll_.line, scroll_.vertical);
}

std::optional<LayoutCursor> Buffer::layout_cursor(FontSystem& font_system, Cursor cursor) {
  const std::vector<LayoutLine>* layout = line_layout(font_system, cursor.line);
  if (!layout) return std::nullopt;
  // A cursor sits at a glyph's left or right edge. For a left-to-right glyph (even level) the left
  // edge is its start with After and the right edge its end with Before; a right-to-left glyph
  // swaps them. A right-edge match yields g + 1, the slot after the glyph.
  for (std::size_t k = 0; k < layout->size(); ++k) {
    const std::vector<LayoutGlyph>& glyphs = (*layout)[k].glyphs;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
      const LayoutGlyph& glyph = glyphs[g];
      const bool rtl = (glyph.level & 1) != 0;
      const std::pair<std::size_t, Affinity> left =
          rtl ? std::pair{glyph.end, Affinity::Before} : std::pair{glyph.start, Affinity::After};
      const std::pair<std::size_t, Affinity> right =
          rtl ? std::pair{glyph.start, Affinity::After} : std::pair{glyph.end, Affinity::Before};
      if (left.first == cursor.index && left.second == cursor.affinity) return LayoutCursor{cursor.line, k, g};
      if (right.first == cursor.index && right.second == cursor.affinity) return LayoutCursor{cursor.line, k, g + 1};
    }
  }
  // When no glyph matched, as on an empty line, the start of the first visual line is used.
  return LayoutCursor{cursor.line, 0, 0};
}

void Buffer::shape_until_cursor(FontSystem& font_system, Cursor cursor) {
  shape_until_scroll(font_system);
  if (lines_.empty()) return;
  cursor = clamp_cursor(cursor);
  const Scroll old = scroll_;

  const std::optional<LayoutCursor> lc = layout_cursor(font_system, cursor);
  // After clamping the line exists, so lc is always present here.
  if (!lc) fatal("shape_until_cursor invalid cursor");
  const std::size_t c = lc->line;
  const std::vector<LayoutLine>& layout = *line_layout(font_system, c);
  float top = 0.0F;
  // top sums the visual lines above the cursor's within its buffer line, and h is the height of
  // the cursor's own visual line.
  for (std::size_t k = 0; k < lc->layout && k < layout.size(); ++k) top += visual_line_height(layout[k], metrics_.line_height);
  const float h = lc->layout < layout.size() ? visual_line_height(layout[lc->layout], metrics_.line_height) : 0.0F;

  // If the cursor lies above the viewport top, scroll so its visual line sits at the top.
  if (c < old.line || (c == old.line && old.vertical > top)) {
    scroll_.line = c;
    scroll_.vertical = top;
  } else if (height_opt_) {
    const float hv = *height_opt_;
    float bottom = top + h;
    if (c > old.line) {
      // bottom grows by each line's height from c - 1 back toward old.line. The first line where
      // it exceeds the viewport height plus the old offset becomes the scroll line. Its offset
      // puts the viewport bottom at the cursor's visual line bottom.
      for (std::size_t i = c; i-- > old.line;) {
        line_layout(font_system, i);
        bottom += line_total_height(i);
        if (bottom > hv + old.vertical) {
          scroll_.line = i;
          scroll_.vertical = bottom - hv;
          break;
        }
      }
    } else if (bottom > hv + old.vertical) {
      scroll_.vertical = bottom - hv;
    }
  }
  // Setting SCROLL keeps the next pass from returning early; a NaN horizontal offset also forces
  // it.
  if (scroll_.vertical != old.vertical || scroll_.line != old.line || std::isnan(scroll_.horizontal)) {
    dirty_ |= BufferDirty::SCROLL;
  }
  // The second pass normalises the new scroll and lays out what became visible.
  shape_until_scroll(font_system);

  // Horizontal: bring the cursor's glyph into view.
  float left = 0.0F;
  float right = 0.0F;
  if (const std::optional<LayoutCursor> again = layout_cursor(font_system, cursor)) {
    const std::vector<LayoutLine>* lines = line_layout(font_system, again->line);
    if (lines && again->layout < lines->size()) {
      const std::vector<LayoutGlyph>& glyphs = (*lines)[again->layout].glyphs;
      if (!glyphs.empty()) {
        // A g + 1 slot past the last glyph uses the last glyph; min and max order the edges when w
        // is negative.
        const LayoutGlyph& g = again->glyph < glyphs.size() ? glyphs[again->glyph] : glyphs.back();
        left = std::min(g.x, g.x + g.w);
        right = std::max(g.x, g.x + g.w);
      }
    }
  }
  // Scroll left to show the glyph's left edge; a NaN offset is reset to that edge.
  if (scroll_.horizontal > left || std::isnan(scroll_.horizontal)) {
    scroll_.horizontal = left;
    redraw_ = true;
  }
  // Scroll right to show the right edge. Example: width 100, offset 0 and right edge 130 give
  // offset 30.
  if (width_opt_ && right > scroll_.horizontal + *width_opt_) {
    scroll_.horizontal = right - *width_opt_;
    redraw_ = true;
  }
}

}  // namespace quillery
