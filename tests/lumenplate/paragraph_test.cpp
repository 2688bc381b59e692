#include <gtest/gtest.h>

#include "lumenplate/layer.h"
#include "lumenplate/text/paragraph.h"
#include "lumenplate/text/selection.h"
#include "tests/lumenplate/text_support.h"

namespace lumenplate {
namespace {

using test::fira;
using test::text;

class ParagraphTest : public ::testing::Test {
 protected:
  void SetUp() override { fira(); }
};

TEST_F(ParagraphTest, RefreshKeepsResizesOrRebuilds) {
  PlainParagraph holder;
  const auto t = text("Some words to lay out", {400, 100});
  refresh_holder(holder, t);
  const Paragraph built = holder.paragraph;
  ASSERT_EQ(holder.content, t.content);

  // Identical content and settings: the same handle, nothing touched.
  refresh_holder(holder, t);
  EXPECT_TRUE(holder.paragraph.same_as(built));

  // Only the bounds: the shaped line is kept (nothing is shaped again), the
  // layout follows the bounds.
  auto narrow = t;
  narrow.bounds = {80, 100};
  EXPECT_EQ(compare_with_text(holder.paragraph, narrow), RefreshKind::Resize);
  {
    quillery::test::LogCapture log;
    refresh_holder(holder, narrow);
    EXPECT_TRUE(log.messages("quillery::shape").empty());
  }
  EXPECT_FALSE(holder.paragraph.same_as(built));  // a fresh allocation
  EXPECT_TRUE(holder.paragraph->buffer.lines().at(0).shape_opt.is_used());
  EXPECT_EQ(holder.paragraph->buffer.width_opt(), 80.0f);
  EXPECT_EQ(holder.paragraph->bounds, (toolkit::Size{80, 100}));
  EXPECT_GT(holder.paragraph->min_bounds.height, built->min_bounds.height);
  // The old handle still shows what it was built with.
  EXPECT_EQ(built->buffer.width_opt(), 400.0f);

  // Any other setting rebuilds.
  struct Case {
    const char* what;
    void (*change)(toolkit::Text&);
  };
  const Case cases[] = {
      {"size", [](toolkit::Text& x) { x.size = 21; }},
      {"line height", [](toolkit::Text& x) { x.line_height = toolkit::LineHeight::relative(2); }},
      {"font", [](toolkit::Text& x) { x.font.weight = toolkit::weight_bold; }},
      {"family", [](toolkit::Text& x) { x.font.family = toolkit::Family::monospace(); }},
      {"shaping", [](toolkit::Text& x) { x.shaping = toolkit::shaping_mode::advanced; }},
      {"wrapping", [](toolkit::Text& x) { x.wrapping = toolkit::wrap_mode::none; }},
      {"ellipsis", [](toolkit::Text& x) { x.ellipsis = 3; }},
      {"alignment", [](toolkit::Text& x) { x.horizontal_alignment = toolkit::halign::right; }},
      {"vertical alignment", [](toolkit::Text& x) { x.vertical_alignment = toolkit::valign::bottom; }},
  };
  for (const auto& c : cases) {
    auto changed = narrow;
    c.change(changed);
    EXPECT_EQ(compare_with_text(holder.paragraph, changed), RefreshKind::Rebuild) << c.what;
  }

  // A font added to the shared font system rebuilds even identical text.
  EXPECT_EQ(compare_with_text(holder.paragraph, narrow), RefreshKind::Keep);
  {
    auto lock = shared_font_system().write("Write to font system");
    load_font(*lock, quillery::test::read_bytes(quillery::test::kCinzelRegular));
  }
  EXPECT_EQ(compare_with_text(holder.paragraph, narrow), RefreshKind::Rebuild);
  const Paragraph before = holder.paragraph;
  refresh_holder(holder, narrow);
  EXPECT_FALSE(holder.paragraph.same_as(before));

  // New content always rebuilds.
  auto other = narrow;
  other.content = "Other words";
  refresh_holder(holder, other);
  EXPECT_EQ(holder.content, "Other words");
}

TEST_F(ParagraphTest, SettingsReachTheEngine) {
  struct Case {
    std::uint8_t wrapping;
    quillery::Wrap engine;
  };
  for (const auto& c : {Case{0, quillery::Wrap::None}, Case{1, quillery::Wrap::Word}, Case{2, quillery::Wrap::Glyph},
                        Case{3, quillery::Wrap::WordOrGlyph}}) {
    auto t = text("abc", {100, 100});
    t.wrapping = c.wrapping;
    EXPECT_EQ(build_plain_paragraph(t)->buffer.wrap(), c.engine) << int(c.wrapping);
  }
  // Automatic shaping: basic for ASCII, advanced from the first byte above 0x7F.
  EXPECT_EQ(build_plain_paragraph(text("plain ascii", {100, 30}))->buffer.lines()[0].shaping, quillery::Shaping::Basic);
  EXPECT_EQ(build_plain_paragraph(text("caf\xC3\xA9", {100, 30}))->buffer.lines()[0].shaping,
            quillery::Shaping::Advanced);

  const Paragraph empty = empty_paragraph();
  EXPECT_TRUE(empty->buffer.lines().empty());
  EXPECT_EQ(empty->buffer.metrics(), (quillery::Metrics{1, 1}));
  EXPECT_EQ(empty->wrapping, 1);
  EXPECT_EQ(empty->font, toolkit::Font{});
}

TEST_F(ParagraphTest, RichSpansCarryTheirColourMetricsAndIndex) {
  const toolkit::Span spans[] = {
      {.text = "orange ", .color = toolkit::Color{1.0f, 0.5f, 0.0f, 1.0f}},
      {.text = "big\nline", .size = 30.0f},
      {.text = " tail", .line_height = toolkit::LineHeight::relative(2)},
  };
  const Paragraph p = build_rich_paragraph(text("", {100, 100}), spans);
  const auto& lines = p->buffer.lines();
  ASSERT_EQ(lines.size(), 2u);
  const quillery::Attrs first = lines[0].attrs_list.get_span(0);
  EXPECT_EQ(first.color_opt, quillery::Color::rgba(255, 128, 0, 255));
  EXPECT_FALSE(first.metrics_opt.has_value());
  EXPECT_EQ(first.metadata, 0u);
  const quillery::Attrs second = lines[0].attrs_list.get_span(8);
  EXPECT_EQ(second.metadata, 1u);
  ASSERT_TRUE(second.metrics_opt.has_value());
  EXPECT_EQ(second.metrics_opt->font_size(), 30.0f);
  EXPECT_EQ(second.metrics_opt->line_height(), 25.0f);  // the text's own, absolute
  const quillery::Attrs third = lines[1].attrs_list.get_span(6);
  EXPECT_EQ(third.metadata, 2u);
  ASSERT_TRUE(third.metrics_opt.has_value());
  EXPECT_EQ(third.metrics_opt->font_size(), 20.0f);
  EXPECT_EQ(third.metrics_opt->line_height(), 40.0f);  // twice the text's size
  EXPECT_EQ(p->bounds.width, std::numeric_limits<float>::infinity());

  // Span 1 runs over two lines: one rectangle each, the second below the first.
  const auto rects = span_rectangles(p);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_GT(rects[0].x, 0);
  EXPECT_NEAR(rects[1].x, 0, 0.01);
  EXPECT_GT(rects[1].y, rects[0].y);
  EXPECT_GT(rects[0].height, 20);
}

// The x of every glyph start of the visible runs, by (line, byte).
float glyph_x(const quillery::Buffer& buffer, std::size_t line, std::size_t index) {
  for (const auto& run : buffer.layout_runs()) {
    if (run.line_i != line) continue;
    for (const auto& g : run.glyphs) {
      if (g.start == index) return g.x;
    }
  }
  ADD_FAILURE() << "no glyph at " << line << ":" << index;
  return 0;
}

TEST_F(ParagraphTest, HighlightRectanglesAtLineEndsAndAcrossBidiRuns) {
  const Paragraph two = build_plain_paragraph(text("first line\nsecond", {400, 100}));
  const auto& buffer = two->buffer;
  const float lh = buffer.metrics().line_height;
  std::vector<float> widths;
  for (const auto& run : buffer.layout_runs()) widths.push_back(run.line_w);

  // From byte 6 of line 0 to byte 3 of line 1: line 0 reaches half a line
  // height past its text.
  auto rects = highlight_rectangles(buffer, 0, 6, 1, 3);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_FLOAT_EQ(rects[0].x, glyph_x(buffer, 0, 6));
  EXPECT_FLOAT_EQ(rects[0].x + rects[0].width, widths[0] + lh / 2);
  EXPECT_FLOAT_EQ(rects[1].x, 0);
  EXPECT_FLOAT_EQ(rects[1].width, glyph_x(buffer, 1, 3));
  EXPECT_FLOAT_EQ(rects[1].y, lh);

  // Ending at the very start of the next line: the newline alone.
  rects = highlight_rectangles(buffer, 0, 10, 1, 0);
  ASSERT_EQ(rects.size(), 0u) << "no glyph of line 0 lies at or after byte 10";
  rects = highlight_rectangles(buffer, 0, 9, 1, 0);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].x + rects[0].width, widths[0] + lh / 2);

  // An empty line inside the selection gets half a line height.
  const Paragraph gap = build_plain_paragraph(text("a\n\nb", {400, 100}));
  rects = highlight_rectangles(gap->buffer, 0, 0, 2, 1);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[1], (toolkit::Rectangle{0, lh, lh / 2, lh}));

  // "abc " then three Hebrew letters then " def": selecting from "c" to the
  // second Hebrew letter covers two stretches on screen, since the first
  // Hebrew letter is drawn rightmost.
  const std::string mixed = "abc \xD7\x90\xD7\x91\xD7\x92 def";
  const Paragraph bidi = build_plain_paragraph(text(mixed, {400, 100}));
  rects = highlight_rectangles(bidi->buffer, 0, 2, 0, 8);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_FLOAT_EQ(rects[0].x, glyph_x(bidi->buffer, 0, 2));
  EXPECT_FLOAT_EQ(rects[0].x + rects[0].width, glyph_x(bidi->buffer, 0, 8));  // up to the third letter
  EXPECT_FLOAT_EQ(rects[1].x, glyph_x(bidi->buffer, 0, 6));  // the second letter starts the right stretch
}

TEST_F(ParagraphTest, SelectionWithThePointer) {
  PlainParagraph holder;
  refresh_holder(holder, text("alpha beta gamma\nsecond line here", {400, 100}));
  const toolkit::Rectangle bounds{10, 20, 400, 100};
  SelectableText selectable(holder, bounds, true);
  const float lh = holder.paragraph->buffer.metrics().line_height;
  // A point just inside the glyph at (line, index), in window units. Every
  // change moves the paragraph, so its buffer is looked up afresh.
  auto at = [&](std::size_t line, std::size_t index) {
    return toolkit::Point{10 + glyph_x(holder.paragraph->buffer, line, index) + 2, 20 + lh * line + lh / 2};
  };

  EXPECT_EQ(selectable.selected_text(), std::nullopt);
  selectable.select_between(at(0, 1), at(0, 8), 0);
  EXPECT_EQ(selectable.selected_text(), "lpha be");

  // A press dragged back onto itself: nothing at either end of the text, an
  // empty highlight in the middle.
  selectable.select_between({10, 20 + lh / 2}, {10, 20 + lh / 2}, 0);
  EXPECT_FALSE(holder.paragraph->highlight.has_value());
  selectable.select_between({400, 20 + lh * 1.5f}, {400, 20 + lh * 1.5f}, 0);
  EXPECT_FALSE(holder.paragraph->highlight.has_value());
  selectable.select_between(at(0, 7), at(0, 7), 0);
  ASSERT_TRUE(holder.paragraph->highlight.has_value());
  EXPECT_TRUE(holder.paragraph->highlight->rectangles.empty());

  // Double click: a word, then dragging extends it by words.
  selectable.select_between(at(0, 7), at(0, 7), 1);
  EXPECT_EQ(selectable.selected_text(), "beta");
  selectable.select_between(at(0, 7), at(0, 12), 1);
  EXPECT_EQ(selectable.selected_text(), "beta gamma");
  // Triple click: whole lines.
  selectable.select_between(at(0, 2), at(1, 2), 2);
  EXPECT_EQ(selectable.selected_text(), "alpha beta gamma\nsecond line here");

  selectable.select_all();
  EXPECT_EQ(selectable.selected_text(), "alpha beta gamma\nsecond line here");
  ASSERT_EQ(holder.paragraph->highlight->rectangles.size(), 2u);

  // A resize keeps the highlight and computes its rectangles again: the
  // first line now wraps.
  auto narrow = text("alpha beta gamma\nsecond line here", {90, 100});
  refresh_holder(holder, narrow);
  ASSERT_TRUE(holder.paragraph->highlight.has_value());
  EXPECT_GT(holder.paragraph->highlight->rectangles.size(), 2u);

  // Not selectable: pointer selection and select all do nothing, deselect
  // still works.
  SelectableText fixed(holder, bounds, false);
  fixed.select_between(at(0, 1), at(0, 3), 0);
  fixed.select_all();
  EXPECT_TRUE(holder.paragraph->highlight.has_value());
  fixed.deselect();
  EXPECT_FALSE(holder.paragraph->highlight.has_value());
  fixed.select_all();
  EXPECT_EQ(fixed.selected_text(), std::nullopt);
  EXPECT_EQ(fixed.full_text(), "alpha beta gamma\nsecond line here");
}

TEST_F(ParagraphTest, SelectAllOfNothing) {
  PlainParagraph holder;  // the empty paragraph: no lines
  SelectableText selectable(holder, {0, 0, 100, 100}, true);
  selectable.select_all();
  ASSERT_TRUE(holder.paragraph->highlight.has_value());
  EXPECT_EQ(holder.paragraph->highlight->start, quillery::Cursor(0, 0, quillery::Affinity::Before));
  EXPECT_EQ(holder.paragraph->highlight->end, quillery::Cursor(0, 0, quillery::Affinity::After));
  EXPECT_TRUE(holder.paragraph->highlight->rectangles.empty());
}

TEST_F(ParagraphTest, DrawParagraphAlignsAndFilesItsHighlightBehind) {
  PlainParagraph holder;
  auto t = text("Hi", {100, 20});
  t.horizontal_alignment = toolkit::halign::right;
  refresh_holder(holder, t);
  SelectableText(holder, {0, 0, 100, 20}, true).select_all();
  const float w = holder.paragraph->min_bounds.width;

  RendererLayers layers{SoftwareLayers{}};
  const ParagraphStyle style{.color = std::nullopt, .highlight = toolkit::Color::white};
  draw_paragraph(layers, toolkit::Color::black, {10, 0, 100, 20}, holder.paragraph, style,
                 toolkit::Color::transparent, {0, 0, 200, 200});
  const auto& layer = std::get<SoftwareLayers>(layers).stack.layer(0);
  const auto& item = std::get<ParagraphItem>(layer.text.at(0));
  EXPECT_FLOAT_EQ(item.position.x, 10 + 100 - w);
  EXPECT_EQ(item.color, toolkit::Color::black);
  EXPECT_EQ(item.min_bounds.width, w);
  EXPECT_EQ(item.paragraph.lock().get(), &*holder.paragraph);
  ASSERT_EQ(layer.quads.size(), 1u);
  EXPECT_TRUE(layer.quads[0].first.snap);
  EXPECT_EQ(std::get<toolkit::Color>(layer.quads[0].second), toolkit::Color::white);
  EXPECT_FLOAT_EQ(layer.quads[0].first.bounds.x, item.position.x);

  // Centre: half the free room.
  holder.paragraph.make_unique().horizontal_alignment = toolkit::halign::center;
  draw_paragraph(layers, toolkit::Color::black, {10, 0, 100, 20}, holder.paragraph, style,
                 toolkit::Color::transparent, {0, 0, 200, 200});
  EXPECT_FLOAT_EQ(std::get<ParagraphItem>(layer.text.at(1)).position.x, 10 + (100 - w) / 2);

  // A change after filing: the layer's weak reference no longer resolves.
  EXPECT_EQ(item.paragraph.lock(), nullptr);
}

}  // namespace
}  // namespace lumenplate
