// Line layout, wrapping and ellipsis over shaped lines of known widths: each
// character of a synthetic line is one glyph of 1 em, so 10 px at size 10,
// and its glyph id is the character itself.
#include "quillery/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "quillery/buffer_line.h"
#include "quillery/shaping_scratch.h"
#include "shaping_support.h"

namespace quillery {
namespace {

using namespace shaping_test;

struct SpanSpec {
  std::uint8_t level;
  std::string text;
};

// A shaped line stored the way span building stores it: a span whose
// direction differs from the line's has its words from the last to the
// first, and right-to-left lines keep each word's glyphs in logical order.
ShapeLine synth(const std::vector<SpanSpec>& specs, bool rtl, std::map<char, float> widths = {}) {
  ShapeLine line;
  line.rtl = rtl;
  std::size_t offset = 0;
  auto glyph = [&](char c, std::size_t at) {
    ShapeGlyph g;
    g.start = at;
    g.end = at + 1;
    g.x_advance = widths.contains(c) ? widths[c] : 1.0F;
    g.glyph_id = static_cast<std::uint16_t>(c);
    g.ascent = 0.8F;
    g.descent = 0.2F;
    return g;
  };
  for (const auto& spec : specs) {
    ShapeSpan span;
    span.level = spec.level;
    const bool span_rtl = (spec.level & 1) != 0;
    ShapeWord word;
    auto flush = [&] {
      if (word.glyphs.empty()) return;
      if (span_rtl) std::reverse(word.glyphs.begin(), word.glyphs.end());  // the shaper's visual order
      span.words.push_back(std::move(word));
      word = ShapeWord{};
    };
    for (std::size_t i = 0; i < spec.text.size(); ++i) {
      const char c = spec.text[i];
      if (c == ' ') {
        flush();
        ShapeWord blank;
        blank.blank = true;
        blank.glyphs.push_back(glyph(c, offset + i));
        span.words.push_back(std::move(blank));
      } else {
        word.glyphs.push_back(glyph(c, offset + i));
      }
    }
    flush();
    if (rtl)
      for (auto& w : span.words) std::reverse(w.glyphs.begin(), w.glyphs.end());
    if (rtl != span_rtl) std::reverse(span.words.begin(), span.words.end());
    offset += spec.text.size();
    line.spans.push_back(std::move(span));
  }
  ShapeSpan ell;
  ell.level = rtl ? 1 : 0;
  ShapeWord w;
  ShapeGlyph g = glyph('~', 0);
  g.end = 3;
  w.glyphs.push_back(g);
  ell.words.push_back(w);
  line.ellipsis_span = std::move(ell);
  return line;
}

struct Laid {
  std::vector<LayoutLine> lines;
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      std::string s;
      for (const auto& g : l.glyphs) s += static_cast<char>(g.glyph_id);
      out.push_back(s);
    }
    return out;
  }
};

Laid lay(const ShapeLine& line, std::optional<float> width, Wrap wrap, Ellipsize ell = Ellipsize::none(),
         std::optional<Align> align = std::nullopt, std::optional<float> mono = std::nullopt, bool hinting = false,
         float font_size = 10.0F) {
  static ShapingScratch scratch;
  Laid out;
  layout_shape_line(line, scratch, font_size, width, wrap, ell, align, out.lines, mono, hinting);
  return out;
}

using Texts = std::vector<std::string>;

TEST(Wrapping, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<float> width;
    Wrap wrap;
    Texts lines;
    std::vector<float> widths;
  };
  const std::vector<Case> cases = {
      {"exact width fits", "aa bb", 50.0F, Wrap::Word, {"aa bb"}, {50}},
      {"no wrap", "aa bb cc", 20.0F, Wrap::None, {"aa bb cc"}, {80}},
      // The blank hangs and is dropped: line 1 ends before it.
      {"hanging blank", "aaa bbb", 40.0F, Wrap::Word, {"aaa", "bbb"}, {30, 30}},
      // Only the blank right before the wrapping word is dropped.
      {"two blanks", "aa  bb", 40.0F, Wrap::Word, {"aa ", "bb"}, {30, 20}},
      {"word too wide stays whole", "a bbbbbb c", 30.0F, Wrap::Word, {"a", "bbbbbb", "c"}, {10, 60, 10}},
      {"word or glyph splits a long word", "ab ccccc", 30.0F, Wrap::WordOrGlyph, {"ab ", "ccc", "cc"}, {30, 30, 20}},
      {"word or glyph keeps short words", "aa bb cc", 50.0F, Wrap::WordOrGlyph, {"aa bb", "cc"}, {50, 20}},
      {"glyph wrap", "abcde", 20.0F, Wrap::Glyph, {"ab", "cd", "e"}, {20, 20, 10}},
      // A glyph wider than the width at a line start: an empty line first.
      {"glyph wrap at width 0", "abc", 0.0F, Wrap::Glyph, {"", "a", "b", "c"}, {0, 10, 10, 10}},
      {"no width never wraps", "aa bb cc", std::nullopt, Wrap::Word, {"aa bb cc"}, {80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Laid out = lay(synth({{0, c.text}}, false), c.width, c.wrap);
    EXPECT_EQ(out.texts(), c.lines);
    std::vector<float> widths;
    for (const auto& l : out.lines) widths.push_back(l.w);
    EXPECT_EQ(widths, c.widths);
  }
}

TEST(Wrapping, RightToLeftSpansWrapInTextOrder) {
  // A left-to-right line holding a right-to-left span "ABC DEF" (stored
  // reversed): wrapping follows the text, so ABC stays on line 1.
  const ShapeLine line = synth({{0, "xx "}, {1, "ABC DEF"}}, false);
  const Laid out = lay(line, 70.0F, Wrap::Word);
  // Drawn left to right, the right-to-left span shows its glyphs reversed.
  EXPECT_EQ(out.texts(), (Texts{"xx CBA", "FED"}));
}

TEST(Ellipsis, Table) {
  using E = Ellipsize;
  struct Case {
    const char* name;
    std::string text;
    std::optional<float> width;
    Wrap wrap;
    Ellipsize ell;
    Texts lines;
    std::vector<bool> ellipsized;
  };
  const std::vector<Case> cases = {
      {"end, one line", "aaa bbb ccc", 60.0F, Wrap::Word, E::end(EllipsisLimit::max_lines(1)), {"aaa b~"}, {true}},
      {"end, fits", "aaa bbb", 70.0F, Wrap::Word, E::end(EllipsisLimit::max_lines(1)), {"aaa bbb"}, {false}},
      // The rest starts at the blank dropped by the wrap.
      {"end, two lines", "aaa bbb ccc ddd", 40.0F, Wrap::Word, E::end(EllipsisLimit::max_lines(2)),
       {"aaa", " bb~"}, {false, true}},
      // Height 2.5 line heights (lh = the font size 10 here): two lines.
      {"end, height", "aaa bbb ccc ddd", 40.0F, Wrap::Word, E::end(EllipsisLimit::max_height(25.0F)),
       {"aaa", " bb~"}, {false, true}},
      {"end, height for three", "aaa bbb ccc ddd", 40.0F, Wrap::Word, E::end(EllipsisLimit::max_height(35.0F)),
       {"aaa", "bbb", " cc~"}, {false, false, true}},
      {"end without wrapping", "aaa bbb ccc", 60.0F, Wrap::None, E::end(EllipsisLimit::max_lines(3)), {"aaa b~"},
       {true}},
      {"start", "aaa bbb ccc", 60.0F, Wrap::Word, E::start(EllipsisLimit::max_lines(1)), {"~b ccc"}, {true}},
      // Head up to half the width (50 px), the tail in what is left after the
      // ellipsis (100 - 50 - 10 px).
      {"middle", "abcdefghijklmnopqrst", 100.0F, Wrap::Word, E::middle(EllipsisLimit::max_lines(1)),
       {"abcde~qrst"}, {true}},
      {"start, height", "aaa bbb ccc", 60.0F, Wrap::Word, E::start(EllipsisLimit::max_height(15.0F)), {"~b ccc"},
       {true}},
      {"middle, height", "abcdefghijklmnopqrst", 100.0F, Wrap::WordOrGlyph, E::middle(EllipsisLimit::max_height(15.0F)),
       {"abcde~qrst"}, {true}},
      {"middle, fits", "abc", 100.0F, Wrap::Word, E::middle(EllipsisLimit::max_lines(1)), {"abc"}, {false}},
      // The rest after "aaa" (one blank and "b") is no wider than the
      // ellipsis: "aaa" is taken although "aaa" and the ellipsis overflow.
      {"rest narrower than the ellipsis", "aaa b", 45.0F, Wrap::Word, E::end(EllipsisLimit::max_lines(1)),
       {"aaa ~"}, {true}},
      {"no width: nothing to cut", "aaa bbb", std::nullopt, Wrap::Word, E::middle(EllipsisLimit::max_lines(1)),
       {"aaa bbb"}, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    static ShapingScratch scratch;
    const ShapeLine line = synth({{0, c.text}}, false);
    std::vector<LayoutLine> out;
    layout_shape_line(line, scratch, 10.0F, c.width, c.wrap, c.ell, std::nullopt, out, std::nullopt, false);
    Laid l{out};
    EXPECT_EQ(l.texts(), c.lines);
    std::vector<bool> ell;
    for (const auto& vl : scratch.visual_lines) ell.push_back(vl.ellipsized);
    EXPECT_EQ(ell, c.ellipsized);
  }
}

TEST(Ellipsis, PositionsOfTheEllipsis) {
  ShapingScratch scratch;
  std::vector<LayoutLine> out;
  // Middle: the ellipsis stands between the end of the head and the start
  // of the tail, and its glyph takes the end of the head.
  const ShapeLine line = synth({{0, "abcdefghijklmnopqrst"}}, false);
  layout_shape_line(line, scratch, 10.0F, 100.0F, Wrap::Word, Ellipsize::middle(EllipsisLimit::max_lines(1)),
                    std::nullopt, out, std::nullopt, false);
  ASSERT_EQ(scratch.visual_lines.size(), 1U);
  EXPECT_EQ(scratch.visual_lines[0].ellipsis_position, (std::pair<std::size_t, std::size_t>(5, 16)));
  EXPECT_EQ(out[0].glyphs[5].start, 5U);
  EXPECT_EQ(out[0].glyphs[5].end, 5U);
  // Start: nothing kept before it, so its glyph takes the start of the kept
  // text.
  layout_shape_line(line, scratch, 10.0F, 60.0F, Wrap::Word, Ellipsize::start(EllipsisLimit::max_lines(1)),
                    std::nullopt, out, std::nullopt, false);
  EXPECT_EQ(scratch.visual_lines[0].ellipsis_position, (std::pair<std::size_t, std::size_t>(0, 15)));
  EXPECT_EQ(out[0].glyphs[0].start, 15U);
  EXPECT_EQ(out[0].glyphs[0].glyph_id, '~');
}

TEST(Ellipsis, RightToLeftLinesEndOnTheLeft) {
  const ShapeLine line = synth({{1, "abc def ghi"}}, true);
  const Laid out = lay(line, 60.0F, Wrap::Word, Ellipsize::end(EllipsisLimit::max_lines(1)));
  ASSERT_EQ(out.texts(), (Texts{"abc d~"}));
  const auto& g = out.lines[0].glyphs;
  EXPECT_FLOAT_EQ(g.front().x, 50.0F);  // the first letter at the right edge
  EXPECT_FLOAT_EQ(g.back().x, 0.0F);    // the ellipsis at the left
  EXPECT_EQ(g.back().level, 1);
}

TEST(Layout, EmptyLineTakesItsOwnLineHeight) {
  ShapeLine line = synth({}, false);
  line.metrics_opt = Metrics{12.0F, 20.0F};
  const Laid out = lay(line, 100.0F, Wrap::Word);
  ASSERT_EQ(out.lines.size(), 1U);
  EXPECT_TRUE(out.lines[0].glyphs.empty());
  EXPECT_EQ(out.lines[0].w, 0.0F);
  EXPECT_EQ(out.lines[0].line_height_opt, 20.0F);
  EXPECT_FALSE(out.lines[0].line_height_at_least);
}

TEST(Layout, Alignments) {
  struct Case {
    const char* name;
    bool rtl;
    std::optional<Align> align;
    float first_left;  // left edge of the line's leftmost glyph
  };
  // A 30 px line in a 100 px container.
  const std::vector<Case> cases = {
      {"ltr default", false, std::nullopt, 0}, {"ltr left", false, Align::Left, 0},
      {"ltr right", false, Align::Right, 70},  {"ltr center", false, Align::Center, 35},
      {"ltr end", false, Align::End, 70},      {"ltr justified", false, Align::Justified, 0},
      {"rtl default", true, std::nullopt, 70}, {"rtl left", true, Align::Left, 0},
      {"rtl right", true, Align::Right, 70},   {"rtl center", true, Align::Center, 35},
      {"rtl end", true, Align::End, 0},        {"rtl justified", true, Align::Justified, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ShapeLine line = synth({{static_cast<std::uint8_t>(c.rtl ? 1 : 0), "abc"}}, c.rtl);
    const Laid out = lay(line, 100.0F, Wrap::Word, Ellipsize::none(), c.align);
    ASSERT_EQ(out.lines.size(), 1U);
    float left = 1e9F;
    for (const auto& g : out.lines[0].glyphs) left = std::min(left, g.x);
    EXPECT_FLOAT_EQ(left, c.first_left);
  }
}

TEST(Layout, RightToLeftLineStartsAtTheRightEdge) {
  const ShapeLine line = synth({{1, "abc"}}, true);
  const Laid out = lay(line, 100.0F, Wrap::Word);
  const auto& g = out.lines[0].glyphs;
  ASSERT_EQ(g.size(), 3U);
  EXPECT_EQ(g[0].start, 0U);  // the logically first glyph is drawn first ...
  EXPECT_FLOAT_EQ(g[0].x + g[0].w, 100.0F);  // ... at the right edge
  EXPECT_GT(g[0].x, g[1].x);
  EXPECT_GT(g[1].x, g[2].x);
}

TEST(Layout, CenteredWithoutWidthUsesTheWidestLine) {
  const ShapeLine line = synth({{0, "aaaa bb"}}, false);
  // Wrapped at 40 px, but laid out without a width: align within the widest.
  static ShapingScratch scratch;
  std::vector<LayoutLine> out;
  // Lines of 40 and 20 px: without a width the container is 40 px wide.
  layout_shape_line(line, scratch, 10.0F, std::nullopt, Wrap::None, Ellipsize::none(), Align::Center, out,
                    std::nullopt, false);
  EXPECT_FLOAT_EQ(out[0].glyphs[0].x, 0.0F);
  const ShapeLine two = synth({{0, "aaaa"}, {0, " bb"}}, false);
  const Laid wrapped = lay(two, 40.0F, Wrap::Word, Ellipsize::none(), Align::Center);
  ASSERT_EQ(wrapped.lines.size(), 2U);
  EXPECT_FLOAT_EQ(wrapped.lines[0].glyphs[0].x, 0.0F);
  EXPECT_FLOAT_EQ(wrapped.lines[1].glyphs[0].x, 10.0F);
}

TEST(Layout, JustifiedLinesWidenOrNarrowTheirBlanks) {
  // "a b c d" (70 px, 3 blanks) then "e": with C = 100 each blank grows by
  // 10; the last line keeps its natural widths.
  const ShapeLine line = synth({{0, "a b c d e"}}, false);
  const Laid out = lay(line, 80.0F, Wrap::Word, Ellipsize::none(), Align::Justified);
  ASSERT_EQ(out.texts(), (Texts{"a b c d", "e"}));
  const auto& g = out.lines[0].glyphs;
  EXPECT_FLOAT_EQ(g[1].w, 10.0F + 10.0F / 3.0F);
  EXPECT_FLOAT_EQ(out.lines[0].w, 80.0F);
  EXPECT_FLOAT_EQ(out.lines[1].glyphs[0].w, 10.0F);
}

TEST(Layout, JustifiedNarrowsBlanksOfAnOverfullLine) {
  // A blank hanging at the end of a span stays in its line: "aaaaa aaaa "
  // is 110 px with 2 blanks in a 100 px container, so each blank narrows
  // by 5.
  const ShapeLine line = synth({{0, "aaaaa aaaa "}, {0, "b"}}, false);
  const Laid out = lay(line, 100.0F, Wrap::Word, Ellipsize::none(), Align::Justified);
  ASSERT_EQ(out.texts(), (Texts{"aaaaa aaaa ", "b"}));
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[5].w, 5.0F);
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[10].w, 5.0F);
  EXPECT_FLOAT_EQ(out.lines[0].w, 100.0F);
}

TEST(Layout, HintingRoundsTheStartAndTheAdvances) {
  // C - w = 5 and centred: the start 2.5 becomes 3; an advance of 7.5 px
  // becomes 8.
  const ShapeLine line = synth({{0, "ab"}}, false, {{'a', 0.75F}, {'b', 0.75F}});
  const Laid out = lay(line, 20.0F, Wrap::Word, Ellipsize::none(), Align::Center, std::nullopt, true);
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[0].x, 3.0F);
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[0].w, 8.0F);
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[1].x, 11.0F);
}

TEST(Layout, MonospaceWidthSnapsAdvances) {
  // Width 8 at size 16: steps of 0.5 px; 9.6 becomes 9.5 and 9.75 becomes 10.
  const ShapeLine line = synth({{0, "ab"}}, false, {{'a', 0.6F}, {'b', 0.609375F}});
  const Laid out = lay(line, 100.0F, Wrap::Word, Ellipsize::none(), std::nullopt, 8.0F, false, 16.0F);
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[0].w, 9.5F);
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[1].w, 10.0F);
  EXPECT_FLOAT_EQ(out.lines[0].glyphs[0].font_size, 16.0F);
}

TEST(Layout, PaddingMovesThePen) {
  for (bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "rtl" : "ltr");
    ShapeLine line = synth({{static_cast<std::uint8_t>(rtl ? 1 : 0), "a b"}}, rtl);
    line.spans[0].start_paddings = {{2, 4.0F}};
    line.spans[0].end_paddings = {{3, 6.0F}};
    const Laid out = lay(line, 100.0F, Wrap::Word, Ellipsize::none(), Align::Left);
    const auto& g = out.lines[0].glyphs;  // a, blank, b in drawing order
    ASSERT_EQ(g.size(), 3U);
    if (!rtl) {
      EXPECT_FLOAT_EQ(g[2].x, 24.0F);
      EXPECT_FLOAT_EQ(out.lines[0].w, 40.0F);
    } else {
      // Drawn from the right edge of the 40 px line leftwards.
      EXPECT_FLOAT_EQ(g[0].x, 30.0F);
      EXPECT_FLOAT_EQ(g[2].x, 6.0F);
    }
  }
}

TEST(Layout, EqualDecorationsOfNeighbouringSpansMakeOneRun) {
  ShapeLine line = synth({{0, "ab"}, {0, "cd"}}, false);
  TextDecoration under;
  under.underline = UnderlineStyle::Single;
  for (std::size_t s = 0; s < 2; ++s) {
    DecorationSpan d;
    d.start = s * 2;
    d.end = s * 2 + 2;
    d.decoration = under;
    d.underline_offset = -0.1F;
    d.underline_thickness = 0.05F;
    line.spans[s].decorations.push_back(d);
    for (auto& w : line.spans[s].words)
      for (auto& g : w.glyphs) g.color_opt = Color::rgb(s == 0 ? 255 : 0, 0, 0);
  }
  const Laid out = lay(line, 100.0F, Wrap::Word);
  ASSERT_EQ(out.lines[0].decorations.size(), 1U);
  const auto& run = out.lines[0].decorations[0];
  EXPECT_EQ(run.glyph_start, 0U);
  EXPECT_EQ(run.glyph_end, 4U);
  EXPECT_EQ(run.color_opt, Color::rgb(255, 0, 0));
  EXPECT_FLOAT_EQ(run.font_size, 10.0F);
}

TEST(Layout, PiecesReorderByLevel) {
  // Levels 1, 2, 2, 1 (pieces A, B, C, D in text order) in a right-to-left
  // line read D, B, C, A from left to right.
  const ShapeLine line = synth({{1, "A"}, {2, "B"}, {2, "C"}, {1, "D"}}, true);
  const Laid out = lay(line, 100.0F, Wrap::Word);
  std::vector<std::pair<float, char>> by_x;
  for (const auto& g : out.lines[0].glyphs) by_x.emplace_back(g.x, static_cast<char>(g.glyph_id));
  std::sort(by_x.begin(), by_x.end());
  std::string left_to_right;
  for (const auto& [x, c] : by_x) left_to_right += c;
  EXPECT_EQ(left_to_right, "DBCA");
  EXPECT_EQ(out.texts(), (Texts{"ACBD"}));  // drawn from the right edge
}

TEST(Layout, MixedLineWithRealFonts) {
  // Latin with a Hebrew phrase: the Hebrew words read right to left inside
  // the left-to-right line.
  FontSystem& sys = common_fonts();
  BufferLine line = line_of("ab \u05D0\u05D1 \u05D2\u05D3 cd");
  const auto& lines = layout(line, sys, 16.0F, std::nullopt, Wrap::WordOrGlyph, Ellipsize::none(), std::nullopt, 8,
                             false, ParagraphDirection::Auto);
  ASSERT_EQ(lines.size(), 1U);
  auto x_of = [&](std::size_t byte) {
    for (const auto& g : lines[0].glyphs)
      if (g.start == byte) return g.x;
    return -1.0F;
  };
  EXPECT_LT(x_of(0), x_of(3));            // a before the Hebrew
  EXPECT_GT(x_of(3), x_of(5));            // alef right of bet
  EXPECT_GT(x_of(8), x_of(10));           // gimel right of dalet
  EXPECT_GT(x_of(3), x_of(8));            // the first Hebrew word right of the second
  EXPECT_GT(x_of(13), x_of(3));           // c after the Hebrew
  // Glyph boxes tile the line without overlap.
  std::vector<std::pair<float, float>> boxes;
  for (const auto& g : lines[0].glyphs) boxes.emplace_back(g.x, g.x + g.w);
  std::sort(boxes.begin(), boxes.end());
  for (std::size_t i = 1; i < boxes.size(); ++i) EXPECT_NEAR(boxes[i].first, boxes[i - 1].second, 1e-3);
  EXPECT_NEAR(boxes.back().second, lines[0].w, 1e-3);
}

TEST(Layout, RelayoutAndReshapingAllocateNothing) {
  FontSystem& sys = common_fonts();
  for (const char* text : {"The quick brown fox jumps over the lazy dog, again and again.",
                           "Mixed \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and Latin, with a\ttab."}) {
    SCOPED_TRACE(text);
    BufferLine line = line_of(text);
    auto lay_out = [&] {
      return layout(line, sys, 16.0F, 120.0F, Wrap::WordOrGlyph, Ellipsize::end(EllipsisLimit::max_lines(3)),
                    std::nullopt, 8, true, ParagraphDirection::Auto)
          .size();
    };
    // Warm up: fonts, plans, iterators and storage.
    for (int i = 0; i < 3; ++i) {
      reset_line_shaping(line);
      lay_out();
    }
    {
      AllocationCounter counter;
      line.layout_opt.mark_stale();
      lay_out();
      EXPECT_EQ(counter.value(), 0) << "relayout";
    }
    {
      AllocationCounter counter;
      reset_line_shaping(line);
      shape_line(line, sys, 8, ParagraphDirection::Auto);
      EXPECT_EQ(counter.value(), 0) << "reshaping";
    }
  }
}

}  // namespace
}  // namespace quillery
