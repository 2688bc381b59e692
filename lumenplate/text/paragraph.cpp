/*
 * Builds, compares and re-lays out paragraphs, and derives highlight and span rectangles from
 * their layouts. Each build and each resize holds the shared font system's write lock while it
 * shapes the buffer and measures it with align_and_measure, then records the settings and the font
 * system's version it used. compare_with_text reads those recorded fields back to choose Keep,
 * Resize or Rebuild, and refresh_holder acts on that choice. Every change goes through
 * make_unique, so a record that layers have filed is never changed in place.
 */
#include "lumenplate/text/paragraph.h"

#include <algorithm>
#include <cmath>

#include "lumenplate/text.h"
#include "lumenplate/text/cache.h"
#include "platform/log.h"
#include "quillery/breaks.h"
#include "quillery/font/system.h"

namespace lumenplate {

namespace {

// Log target for the trace messages that report each paragraph allocation.
constexpr const char* kTarget = "lumenplate::text::paragraph";

// The toolkit's colour as the engine's packed one: each channel × 255,
// rounded half away from zero and kept in 0..255.
quillery::Color packed_color(const toolkit::Color& c) {
  // std::round rounds half away from zero, so 0.5 × 255 = 127.5 becomes 128; NaN maps to 0, and
  // out-of-range input such as 1.2 (306) is clamped to 255.
  auto channel = [](float v) {
    const float scaled = std::round(v * 255.0f);
    return static_cast<std::uint8_t>(std::isnan(scaled) ? 0.0f : std::clamp(scaled, 0.0f, 255.0f));
  };
  return quillery::Color::rgba(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

}  // namespace

ParagraphData& Paragraph::make_unique() {
  // Always a fresh allocation: weak references taken by the layers stop
  // resolving, and other strong handles keep the old state.
  if (data_.use_count() == 1) {
    // Only this handle owns the record, so it is moved. Once data_ is reassigned the old
    // allocation is freed and weak references to it expire.
    data_ = std::make_shared<ParagraphData>(std::move(*data_));
  } else {
    // Other strong handles still read the old record, so it is copied instead of moved.
    data_ = std::make_shared<ParagraphData>(*data_);
  }
  return *data_;
}

Paragraph empty_paragraph() {
  ParagraphData data;
  // Wrapping 1 is the only field set away from ParagraphData's defaults.
  data.wrapping = 1;
  return Paragraph(std::move(data));
}

Paragraph build_plain_paragraph(const toolkit::Text& text) {
  TLOG_TRACE(kTarget, "Allocating plain paragraph: {}", text.content);
  // The lock is held until the function returns, covering shaping and measuring. Its version is
  // recorded below.
  auto lock = shared_font_system().write("Write font system");
  quillery::FontSystem& font_system = lock->font_system;

  // Converts the line height to absolute units for the text's size, as the buffer's metrics
  // require.
  const float line_height = text.line_height.to_absolute(text.size);
  ParagraphData data{.buffer = quillery::Buffer(quillery::Metrics{text.size, line_height})};
  quillery::Buffer& buffer = data.buffer;
  // Negative bounds are clamped to 0 only for the buffer; data.bounds keeps the unclamped
  // text.bounds, and that is what compare_with_text tests.
  buffer.set_size(std::fmax(text.bounds.width, 0.0f), std::fmax(text.bounds.height, 0.0f));
  buffer.set_wrap(engine_wrap(text.wrapping));
  // An ellipsis of 0 leaves the buffer's ellipsizing untouched; any other value is applied with
  // the bounds' height.
  if (text.ellipsis != 0) buffer.set_ellipsize(engine_ellipsize(text.ellipsis, text.bounds.height));
  buffer.set_buffer_text(text.content, font_attrs(text.font), engine_shaping(text.shaping, text.content));
  // Shapes and lays out the lines before measuring, which reads that layout.
  buffer.shape_until_scroll(font_system);

  data.min_bounds = align_and_measure(buffer, font_system, text.horizontal_alignment);
  data.font = text.font;
  data.bounds = text.bounds;
  // A later font-system version makes compare_with_text report Rebuild.
  data.version = lock->version;
  data.shaping = text.shaping;
  data.vertical_alignment = text.vertical_alignment;
  data.wrapping = text.wrapping;
  data.ellipsis = text.ellipsis;
  data.horizontal_alignment = text.horizontal_alignment;
  return Paragraph(std::move(data));
}

Paragraph build_rich_paragraph(const toolkit::Text& text, std::span<const toolkit::Span> spans) {
  TLOG_TRACE(kTarget, "Allocating rich paragraph: {} spans", spans.size());
  auto lock = shared_font_system().write("Write font system");
  quillery::FontSystem& font_system = lock->font_system;

  const float line_height = text.line_height.to_absolute(text.size);
  ParagraphData data{.buffer = quillery::Buffer(quillery::Metrics{text.size, line_height})};
  quillery::Buffer& buffer = data.buffer;
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The buffer is unbounded in both directions. The same infinite size is recorded as the bounds
  // below, so compare_with_text reports Resize for any finite text bounds when the other settings
  // match.
  buffer.set_size(inf, inf);
  buffer.set_hinting(false);

  // The text's own font attributes, passed to set_rich_text as the defaults.
  const quillery::Attrs defaults = font_attrs(text.font);
  std::vector<quillery::Buffer::RichSpan> rich;
  rich.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const toolkit::Span& span = spans[i];
    // A span without its own font uses the text's font.
    quillery::Attrs attrs = font_attrs(span.font.value_or(text.font));
    if (span.color) attrs.color_opt = packed_color(*span.color);
    // The span's index becomes each glyph's metadata; span_rectangles looks for metadata 1.
    attrs.metadata = i;
    // Metrics are overridden only when the span sets a size or a line height. A relative line
    // height is resolved against the span's size; for example, size 20 with a factor of 1.2 gives
    // 24.
    if (span.size || span.line_height) {
      const float size = span.size.value_or(text.size);
      const float height = span.line_height.value_or(text.line_height).to_absolute(size);
      attrs.metrics_opt = quillery::CacheMetrics::from(size, height);
    }
    attrs.padding = quillery::SpanPadding{span.padding.left, span.padding.right};
    rich.push_back({span.text, std::move(attrs)});
  }
  buffer.set_rich_text(font_system, rich, defaults);
  buffer.shape_until_scroll(font_system);

  // Measured with alignment 0, although the text's horizontal alignment is still recorded below.
  data.min_bounds = align_and_measure(buffer, font_system, 0);
  data.font = text.font;
  data.bounds = {inf, inf};
  data.version = lock->version;
  data.shaping = text.shaping;
  data.vertical_alignment = text.vertical_alignment;
  data.wrapping = text.wrapping;
  data.ellipsis = text.ellipsis;
  data.horizontal_alignment = text.horizontal_alignment;
  return Paragraph(std::move(data));
}

RefreshKind compare_with_text(const Paragraph& paragraph, const toolkit::Text& text) {
  std::uint32_t version = 0;
  {
    // The version is read under a short read lock that is released before the comparison.
    auto lock = shared_font_system().read("Read font system");
    version = lock->version;
  }
  const ParagraphData& p = *paragraph;
  const quillery::Metrics& metrics = p.buffer.metrics();
  // Exact float equality; any single mismatch forces a rebuild.
  const bool same = p.version == version && metrics.font_size == text.size &&
                    metrics.line_height == text.line_height.to_absolute(text.size) && p.font == text.font &&
                    p.shaping == text.shaping && p.wrapping == text.wrapping && p.ellipsis == text.ellipsis &&
                    p.horizontal_alignment == text.horizontal_alignment &&
                    p.vertical_alignment == text.vertical_alignment;
  if (!same) return RefreshKind::Rebuild;
  // Compares the unclamped bounds that were recorded at build or resize time.
  return p.bounds == text.bounds ? RefreshKind::Keep : RefreshKind::Resize;
}

void resize_paragraph(Paragraph& paragraph, toolkit::Size bounds) {
  // Moves the record into a fresh allocation first, so state already filed by layers is left
  // unchanged.
  ParagraphData& p = paragraph.make_unique();
  auto lock = shared_font_system().write("Write font system");
  quillery::FontSystem& font_system = lock->font_system;
  p.buffer.set_size(std::fmax(bounds.width, 0.0f), std::fmax(bounds.height, 0.0f));
  p.buffer.shape_until_scroll(font_system);
  p.min_bounds = align_and_measure(p.buffer, font_system, p.horizontal_alignment);
  p.bounds = bounds;
  // The highlight's rectangles depend on the layout, so they are recomputed from its stored ends.
  if (p.highlight) {
    p.highlight->rectangles = highlight_rectangles(p.buffer, p.highlight->start.line, p.highlight->start.index,
                                                   p.highlight->end.line, p.highlight->end.index);
  }
}

void refresh_holder(PlainParagraph& holder, const toolkit::Text& text) {
  // Content is checked first: new text always rebuilds, without calling compare_with_text or
  // taking its read lock.
  if (holder.content != text.content) {
    holder.content.assign(text.content);
    holder.paragraph = build_plain_paragraph(text);
    return;
  }
  switch (compare_with_text(holder.paragraph, text)) {
    case RefreshKind::Keep: break;
    case RefreshKind::Rebuild: holder.paragraph = build_plain_paragraph(text); break;
    case RefreshKind::Resize: resize_paragraph(holder.paragraph, text.bounds); break;
  }
}

toolkit::Point paragraph_origin(const toolkit::Rectangle& bounds, toolkit::Size min_bounds,
                                std::uint8_t horizontal_alignment, std::uint8_t vertical_alignment) {
  float x = bounds.x;
  // With bounds width 100 and content width 60, center adds 20 and right adds 40. Wider content
  // gives a negative shift; any other alignment keeps bounds.x.
  if (horizontal_alignment == toolkit::halign::center) x += (bounds.width - min_bounds.width) / 2;
  if (horizontal_alignment == toolkit::halign::right) x += bounds.width - min_bounds.width;
  float y = bounds.y;
  if (vertical_alignment == toolkit::valign::center) y += (bounds.height - min_bounds.height) / 2;
  if (vertical_alignment == toolkit::valign::bottom) y += bounds.height - min_bounds.height;
  return {x, y};
}

std::vector<toolkit::Rectangle> highlight_rectangles(const quillery::Buffer& buffer, std::size_t start_line,
                                                     std::size_t start_index, std::size_t end_line,
                                                     std::size_t end_index) {
  std::vector<toolkit::Rectangle> out;
  // Layout x positions include the horizontal scroll; it is subtracted when each rectangle is
  // emitted.
  const float scroll_x = buffer.scroll().horizontal;
  quillery::BreakIter graphemes(quillery::BreakKind::Grapheme);
  for (const quillery::LayoutRun& run : buffer.layout_runs()) {
    const std::size_t line = run.line_i;
    if (line < start_line || line > end_line) continue;
    // A run with no glyphs, such as an empty line, gets a block half a line height wide at x 0,
    // unless it is on the end line.
    if (run.glyphs.empty()) {
      if (line < end_line) out.push_back({0, run.line_top, run.line_height / 2, run.line_height});
      continue;
    }

    // Selected horizontal ranges of this run, as (left, right).
    std::vector<std::pair<float, float>> ranges;
    std::optional<std::pair<float, float>> open;
    auto close = [&] {
      if (open && open->second - open->first > 0) ranges.push_back(*open);
      open.reset();
    };
    for (const quillery::LayoutGlyph& glyph : run.glyphs) {
      // The glyph's text is counted in grapheme clusters, and its width is shared equally among
      // them. A glyph 12 wide covering 3 clusters gives 4 each; max(…, 1) avoids dividing by zero.
      const std::string_view cluster_text = run.text.substr(glyph.start, glyph.end - glyph.start);
      std::size_t clusters = 0;
      graphemes.reset(cluster_text);
      while (graphemes.next() != quillery::BreakIter::npos) ++clusters;
      const float share = glyph.w / static_cast<float>(std::max<std::size_t>(clusters, 1));

      float x = glyph.x;
      std::size_t cs = glyph.start;
      graphemes.reset(cluster_text);
      for (std::size_t b = graphemes.next(); b != quillery::BreakIter::npos; b = graphemes.next()) {
        const std::size_t ce = glyph.start + b;
        // The cluster [cs, ce) is selected when it ends after start_index on the start line and
        // begins before end_index on the end line. With start_index 2, the cluster 0..1 is out and
        // the cluster 2..3 is in.
        const bool selected = (line != start_line || start_index < ce) && (line != end_line || cs < end_index);
        if (selected) {
          // Growing the open range by min and max merges adjacent clusters whatever direction
          // their x runs.
          open = open ? std::pair{std::min(open->first, x), std::max(open->second, x + share)}
                      : std::pair{x, x + share};
        } else {
          // An unselected cluster ends the open range; close() drops ranges of zero width.
          close();
        }
        x += share;
        cs = ce;
      }
    }
    close();
    if (ranges.empty()) continue;

    // Only the last range is stretched: to x 0 for right-to-left runs, or half a line height past
    // the line's width otherwise.
    if (line < end_line) {
      // The line break itself is part of the selection.
      auto& last = ranges.back();
      if (run.rtl) {
        last.first = 0;
      } else {
        last.second = run.line_w + run.line_height / 2;
      }
    }
    for (const auto& [left, right] : ranges) {
      out.push_back({left - scroll_x, run.line_top, std::max(right - left, 0.0f), run.line_height});
    }
  }
  return out;
}

std::vector<toolkit::Rectangle> span_rectangles(const Paragraph& paragraph) {
  std::vector<toolkit::Rectangle> out;
  const quillery::Buffer& buffer = paragraph->buffer;
  const float buffer_line_height = buffer.metrics().line_height;
  std::optional<toolkit::Rectangle> open;
  float open_baseline = 0;
  bool started = false;
  float top = 0;
  for (const quillery::BufferLine& line : buffer.lines()) {
    const auto* layout = line.layout_opt.get_opt();
    if (!layout) continue;
    for (const quillery::LayoutLine& visual : *layout) {
      const float line_height = quillery::visual_line_height(visual, buffer_line_height);
      const float baseline =
          top + visual.max_ascent + (line_height - (visual.max_ascent + visual.max_descent)) / 2;
      top += line_height;
      for (const quillery::LayoutGlyph& glyph : visual.glyphs) {
        // A glyph outside span 1 either ends the search, once span 1 has started, or is skipped.
        // Only the first contiguous stretch of span 1 is covered.
        if (glyph.metadata != 1) {
          if (started) {
            if (open) out.push_back(*open);
            return out;
          }
          continue;
        }
        started = true;
        const float pen = baseline + glyph.y - glyph.font_size * glyph.y_offset;
        const toolkit::Rectangle r{glyph.x, pen - glyph.ascent, glyph.w, glyph.ascent + glyph.descent};
        if (!open) {
          open = r;
          open_baseline = baseline;
        } else if (baseline == open_baseline) {
          open = open->union_with(r);
        } else {
          out.push_back(*open);
          open = r;
          open_baseline = baseline;
        }
      }
    }
  }
  if (open) out.push_back(*open);
  return out;
}

}  // namespace lumenplate
