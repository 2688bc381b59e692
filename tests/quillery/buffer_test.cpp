// Text buffers: line endings, whole-text and rich-text replacement with
// bidirectional paragraphs, settings, scrolling and the shaping passes.
#include "quillery/buffer.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include <functional>
#include <limits>
#include <tuple>

#include "editor_support.h"

namespace quillery {
namespace {

using namespace editor_test;

TEST(LineEndings, Table) {
  using E = LineEnding;
  struct Case {
    std::string text;
    std::vector<LineEndingPiece> pieces;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"abc", {{0, 3, E::None}}},
      {"x\n\n", {{0, 1, E::Lf}, {2, 2, E::Lf}}},
      {"\r\n", {{0, 0, E::CrLf}}},
      {"a\n\rb", {{0, 1, E::LfCr}, {3, 4, E::None}}},
      {"a\r\nb\rc\n", {{0, 1, E::CrLf}, {3, 4, E::Cr}, {5, 6, E::Lf}}},
      {"\r\r\n", {{0, 0, E::Cr}, {1, 1, E::CrLf}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(line_endings(c.text), c.pieces);
  }
}

TEST(BufferText, LinesAndEndings) {
  using E = LineEnding;
  struct Case {
    std::string text;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"", {{"", E::None}}},
      {"a\n", {{"a", E::Lf}, {"", E::None}}},
      {"x\n\n", {{"x", E::Lf}, {"", E::Lf}, {"", E::None}}},
      {"\r\n", {{"", E::CrLf}, {"", E::None}}},
      {"a\n\rb", {{"a", E::LfCr}, {"b", E::None}}},
      {"a\r\nb", {{"a", E::CrLf}, {"b", E::None}}},
      // Ill-formed UTF-8 is stored with U+FFFD in its place.
      {"a\xff" "b\xe2\x82", {{"a\xEF\xBF\xBD" "b\xEF\xBF\xBD", E::None}}},
  };
  // One buffer for every case: lines are reused, and the ones beyond the new
  // text dropped.
  Buffer b = buffer_of("one\ntwo\nthree\nfour");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    b.set_redraw(false);
    b.set_scroll({2, 5.0F, 3.0F});
    b.set_buffer_text(c.text, Attrs{}, Shaping::Advanced);
    EXPECT_EQ(lines_of(b), c.lines);
    EXPECT_EQ(b.scroll(), Scroll{});
    EXPECT_TRUE(b.redraw());
    EXPECT_TRUE(b.dirty() & BufferDirty::TEXT_SET);
  }
}

TEST(BufferText, ReusedLinesAreResetAndAligned) {
  Buffer b = buffer_of("one\ntwo");
  Attrs bold;
  bold.weight = Weight::BOLD;
  b.lines_mut()[0].attrs_list.add_span({0, 2}, bold);
  b.lines_mut()[0].metadata = 7;
  b.set_buffer_text("uno\ndos\ntres", Attrs{}, Shaping::Basic, Align::Center);
  ASSERT_EQ(b.lines().size(), 3U);
  for (const BufferLine& l : b.lines()) {
    EXPECT_TRUE(l.attrs_list.spans().empty());
    EXPECT_EQ(l.shaping, Shaping::Basic);
    EXPECT_EQ(l.align, Align::Center);
    EXPECT_FALSE(l.metadata);
    EXPECT_FALSE(l.shape_opt.is_used());
    EXPECT_FALSE(l.layout_opt.is_used());
  }
  b.shape_until_scroll(fonts());
  EXPECT_TRUE(b.lines()[2].layout_opt.is_used());
}

// The paragraph ranges of non-ASCII text agree with ICU's own paragraphs.
std::vector<std::string> icu_paragraphs(const std::string& text) {
  std::u16string u16;
  UErrorCode e = U_ZERO_ERROR;
  int32_t len = 0;
  u_strFromUTF8(nullptr, 0, &len, text.data(), static_cast<int32_t>(text.size()), &e);
  e = U_ZERO_ERROR;
  u16.resize(static_cast<std::size_t>(len));
  u_strFromUTF8(u16.data(), len, &len, text.data(), static_cast<int32_t>(text.size()), &e);
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, u16.data(), len, UBIDI_DEFAULT_LTR, nullptr, &e);
  std::vector<std::string> out;
  for (int32_t i = 0; i < ubidi_countParagraphs(bidi); ++i) {
    int32_t s = 0;
    int32_t l = 0;
    ubidi_getParagraphByIndex(bidi, i, &s, &l, nullptr, &e);
    std::string p;
    int32_t n = 0;
    u_strToUTF8(nullptr, 0, &n, u16.data() + s, l - s, &e);
    e = U_ZERO_ERROR;
    p.resize(static_cast<std::size_t>(n));
    u_strToUTF8(p.data(), n, &n, u16.data() + s, l - s, &e);
    out.push_back(p);
  }
  ubidi_close(bidi);
  EXPECT_TRUE(U_SUCCESS(e));
  return out;
}

TEST(BidiParagraphs, AsciiCutAtLineFeedsOtherTextByUax9) {
  struct Case {
    std::string text;
    std::vector<std::string_view> paragraphs;
  };
  const std::vector<Case> cases = {
      // ASCII: cut at each LF, no final empty range; a CR stays inside its
      // range unless it ends it.
      {"", {}},
      {"\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n", {"a"}},
      {"a\rb", {"a\rb"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r", {"a"}},
      {"a\tb", {"a\tb"}},
      // A control character other than tab, LF and CR takes the UAX #9 path,
      // where U+001C is a paragraph separator and U+001F is not.
      {"x\x1cy", {"x", "y"}},
      {"x\x1fy", {"x\x1fy"}},
      {"x\x7fy\n", {"x\x7fy"}},
      // UAX #9: every paragraph separator ends a paragraph (CR too); CR LF is
      // one separator, left out whole.
      {"\u05D0\u2029\u05D1", {"\u05D0", "\u05D1"}},
      {"\u05D0\r\u05D1", {"\u05D0", "\u05D1"}},
      {"\u05D0\r\n\u05D1\n", {"\u05D0", "\u05D1"}},
      {"\u05D0\n\r\u05D1", {"\u05D0", "", "\u05D1"}},
      {"caf\u00E9\u0085x", {"caf\u00E9", "x"}},
      {"\u00E9\n\n", {"\u00E9", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(bidi_paragraphs(c.text), c.paragraphs);
    const bool ascii = std::all_of(c.text.begin(), c.text.end(), [](char ch) { return (ch & 0x80) == 0; });
    if (!ascii) {
      // ICU's paragraphs, each without its separator, are the same.
      std::vector<std::string> expected;
      for (std::string p : icu_paragraphs(c.text)) {
        if (p.ends_with("\r\n")) {
          p.resize(p.size() - 2);
        } else if (!p.empty() && (p.back() == '\n' || p.back() == '\r' || p.back() == '\x1c')) {
          p.pop_back();
        } else if (p.ends_with("\u2029")) {
          p.resize(p.size() - 3);
        } else if (p.ends_with("\u0085")) {
          p.resize(p.size() - 2);
        }
        expected.push_back(p);
      }
      const std::vector<std::string_view> ours = bidi_paragraphs(c.text);
      EXPECT_EQ(std::vector<std::string>(ours.begin(), ours.end()), expected);
    }
  }
}

TEST(RichText, OneLinePerParagraphWithSpans) {
  Attrs bold;
  bold.weight = Weight::BOLD;
  Attrs italic;
  italic.style = Style::Italic;
  Attrs big;
  big.metrics_opt = CacheMetrics::from(30.0F, 40.0F);

  struct Case {
    const char* name;
    std::vector<Buffer::RichSpan> spans;
    std::vector<std::string> lines;
    // (line, start, end, weight) of every span, in order.
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::uint16_t>> spans_out;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {""}, {}},
      {"no paragraph", {{"", bold}}, {""}, {}},
      {"spans across a line break",
       {{"ab", Attrs{}}, {"c\nd", bold}, {"e", Attrs{}}},
       {"abc", "de"},
       {{0, 2, 3, 700}, {1, 0, 1, 700}}},
      {"trailing CR LF and a final LF", {{"a\r\nb\n", bold}}, {"a", "b"}, {{0, 0, 1, 700}, {1, 0, 1, 700}}},
      {"ASCII CR stays", {{"x\ry", Attrs{}}}, {"x\ry"}, {}},
      {"bidi CR cuts", {{"\u05D0\r\u05D1", Attrs{}}}, {"\u05D0", "\u05D1"}, {}},
      {"empty paragraph", {{"a\n\nb", italic}}, {"a", "", "b"}, {{0, 0, 1, 400}, {2, 0, 1, 400}}},
  };
  Buffer b = buffer_of("old\nlines\nhere\nand\nmore");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b.set_redraw(false);
    b.set_rich_text(fonts(), c.spans, Attrs{});
    std::vector<std::string> texts;
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::uint16_t>> spans;
    for (std::size_t i = 0; i < b.lines().size(); ++i) {
      const BufferLine& l = b.lines()[i];
      texts.push_back(l.text);
      EXPECT_EQ(l.ending, LineEnding::Lf);
      EXPECT_FALSE(l.align);
      EXPECT_TRUE(l.attrs_list.defaults() == Attrs{});
      for (const auto& [range, attrs] : l.attrs_list.spans()) {
        spans.emplace_back(i, range.start, range.end, attrs.weight.value);
      }
    }
    EXPECT_EQ(texts, c.lines);
    EXPECT_EQ(spans, c.spans_out);
    EXPECT_TRUE(b.redraw());
    EXPECT_EQ(b.dirty(), 0);  // shaped already
    EXPECT_TRUE(b.lines()[0].layout_opt.is_used());
  }

  // An empty overlap while the line is still empty gives the line the
  // span's size and line height.
  const std::vector<Buffer::RichSpan> spans = {{"a\n", Attrs{}}, {"", big}, {"b", bold}};
  b.set_rich_text(fonts(), spans, Attrs{});
  ASSERT_EQ(b.lines().size(), 2U);
  EXPECT_TRUE(b.lines()[1].attrs_list.defaults() == big);
  ASSERT_EQ(b.lines()[1].attrs_list.spans().size(), 1U);
}

TEST(BufferSettings, ChangesMarkWorkOnlyWhenValuesDiffer) {
  Buffer b = buffer_of("abc");
  auto clean = [&] {
    b.shape_until_scroll(fonts());
    b.set_redraw(false);
    ASSERT_EQ(b.dirty(), 0);
  };
  struct Step {
    const char* name;
    std::function<void()> same;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"metrics", [&] { b.set_metrics({14.0F, 20.0F}); }, [&] { b.set_metrics({14.0F, 22.0F}); }},
      {"size", [&] { b.set_size(std::nullopt, std::nullopt); }, [&] { b.set_size(100.0F, std::nullopt); }},
      {"wrap", [&] { b.set_wrap(Wrap::WordOrGlyph); }, [&] { b.set_wrap(Wrap::Glyph); }},
      {"ellipsize none", [&] { b.set_ellipsize(Ellipsize::none()); },
       [&] { b.set_ellipsize(Ellipsize::end(EllipsisLimit::max_lines(1))); }},
      {"ellipsize limit", [&] { b.set_ellipsize(Ellipsize::end(EllipsisLimit::max_lines(1))); },
       [&] { b.set_ellipsize(Ellipsize::end(EllipsisLimit::max_lines(2))); }},
      {"hinting", [&] { b.set_hinting(false); }, [&] { b.set_hinting(true); }},
      {"monospace", [&] { b.set_monospace_width(std::nullopt); }, [&] { b.set_monospace_width(8.0F); }},
      {"tab width", [&] { b.set_tab_width(8); }, [&] { b.set_tab_width(4); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    clean();
    s.same();
    EXPECT_EQ(b.dirty(), 0);
    EXPECT_FALSE(b.redraw());
    s.change();
    EXPECT_EQ(b.dirty(), BufferDirty::RELAYOUT);
    EXPECT_TRUE(b.redraw());
    // The pass marks the shaped lines' layouts stale and rebuilds them.
    b.shape_until_scroll(fonts());
    EXPECT_TRUE(b.lines()[0].layout_opt.is_used());
  }

  // A scroll equal to the current one changes nothing; a NaN offset always
  // counts as a change.
  clean();
  b.set_scroll(b.scroll());
  EXPECT_EQ(b.dirty(), 0);
  b.set_scroll({0, std::numeric_limits<float>::quiet_NaN(), 0.0F});
  EXPECT_EQ(b.dirty(), BufferDirty::SCROLL);
  b.shape_until_scroll(fonts());
  EXPECT_EQ(b.scroll(), Scroll{});
}

TEST(BufferSettings, MetricsOfZeroBecomeTheSmallestPositiveValue) {
  constexpr float kMin = std::numeric_limits<float>::min();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Buffer b = new_buffer(fonts(), {0.0F, 0.0F});
  EXPECT_EQ(b.metrics(), (Metrics{kMin, kMin}));
  for (const Metrics m : {Metrics{0.0F, 20.0F}, Metrics{14.0F, -3.0F}, Metrics{nan, 20.0F}}) {
    b.set_metrics(m);
    EXPECT_GT(b.metrics().font_size, 0.0F);
    EXPECT_GT(b.metrics().line_height, 0.0F);
  }
  // Such a buffer still scrolls and lays out.
  b.set_metrics({14.0F, 0.0F});
  b.set_size(100.0F, 50.0F);
  b.set_buffer_text("a\nb\nc", Attrs{}, Shaping::Advanced);
  b.set_scroll({2, 0.0F, 0.0F});
  b.shape_until_scroll(fonts());
  EXPECT_EQ(b.scroll().line, 0U);
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + (i + 1 < n ? "\n" : "");
  return text;
}

TEST(BufferScroll, NormalisedByTheShapingPass) {
  // Ten lines of 20 px in a view of 100 px.
  struct Case {
    const char* name;
    int lines;
    std::optional<float> height;
    Scroll set;
    Scroll expected;
  };
  const std::vector<Case> cases = {
      {"in range", 10, 100.0F, {3, 5.0F, 0.0F}, {3, 5.0F, 0.0F}},
      {"past the last line", 10, 100.0F, {25, 13.0F, 0.0F}, {5, 0.0F, 0.0F}},
      {"text ends above the bottom", 10, 100.0F, {8, 0.0F, 0.0F}, {5, 0.0F, 0.0F}},
      {"vertical past whole lines", 10, 100.0F, {2, 45.0F, 0.0F}, {4, 5.0F, 0.0F}},
      {"negative vertical", 10, 100.0F, {4, -30.0F, 0.0F}, {2, 10.0F, 0.0F}},
      {"negative vertical at the top", 10, 100.0F, {1, -30.0F, 0.0F}, {0, 0.0F, 0.0F}},
      {"shorter than the view", 3, 100.0F, {2, 0.0F, 0.0F}, {0, 0.0F, 0.0F}},
      {"shorter than the view from line 0", 3, 100.0F, {0, 7.0F, 0.0F}, {0, 7.0F, 0.0F}},
      {"no height", 10, std::nullopt, {6, 0.0F, 0.0F}, {0, 0.0F, 0.0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b = buffer_of(numbered_lines(c.lines), {14.0F, 20.0F}, 300.0F, c.height);
    b.set_scroll(c.set);
    b.shape_until_scroll(fonts());
    EXPECT_EQ(b.scroll(), c.expected);
    // The runs start at the scroll line and fill the view.
    std::vector<std::size_t> shown;
    for (const LayoutRun& run : b.layout_runs()) {
      shown.push_back(run.line_i);
      EXPECT_FLOAT_EQ(run.line_top, 20.0F * static_cast<float>(run.line_i - c.expected.line) - c.expected.vertical);
      EXPECT_FLOAT_EQ(run.line_height, 20.0F);
      EXPECT_GT(run.line_y, run.line_top);
      EXPECT_LT(run.line_y, run.line_top + 20.0F);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), c.expected.line);
    if (!c.height) {
      EXPECT_EQ(shown.size(), static_cast<std::size_t>(c.lines));
    }
  }
}

TEST(BufferScroll, ZeroHeightLinesDoNotStallThePass) {
  // Attributes whose own line height is 0 give visual lines of no height.
  Attrs flat;
  flat.metrics_opt = CacheMetrics::from(14.0F, 0.0F);
  Buffer b = new_buffer(fonts(), {14.0F, 20.0F});
  b.set_size(100.0F, 50.0F);
  b.set_buffer_text("a\nb\nc", flat, Shaping::Advanced);
  b.set_scroll({2, 0.0F, 0.0F});
  b.shape_until_scroll(fonts());
  EXPECT_EQ(b.scroll().line, 0U);
  EXPECT_EQ(b.scroll().vertical, 0.0F);
}

TEST(BufferScroll, RunsNeedShapedLinesAndNoWorkMeansNoChange) {
  Buffer b(Metrics{14.0F, 20.0F});
  b.set_buffer_text("a\nb", Attrs{}, Shaping::Advanced);
  EXPECT_FALSE(b.layout_runs().next_layout_run());  // never shaped
  b.shape_until_scroll(fonts());
  EXPECT_TRUE(b.layout_runs().next_layout_run());
  b.set_redraw(false);
  b.shape_until_scroll(fonts());
  EXPECT_FALSE(b.redraw());
  // A line made stale by an edit is all the pass rebuilds.
  reset_line_shaping(b.lines_mut()[1]);
  b.shape_until_scroll(fonts());
  EXPECT_TRUE(b.redraw());
  EXPECT_TRUE(b.lines()[1].layout_opt.is_used());
}

TEST(BufferScroll, ShapeUntilCursorBringsTheCursorIntoView) {
  Buffer b = buffer_of(numbered_lines(20), {14.0F, 20.0F}, 300.0F, 100.0F);
  b.set_scroll({10, 0.0F, 0.0F});
  b.shape_until_scroll(fonts());
  // A cursor above the view scrolls up to its line.
  b.shape_until_cursor(fonts(), Cursor(4, 0));
  EXPECT_EQ(b.scroll(), (Scroll{4, 0.0F, 0.0F}));
  // A cursor below the view: its line's bottom meets the view's bottom.
  b.shape_until_cursor(fonts(), Cursor(12, 0));
  EXPECT_EQ(b.scroll(), (Scroll{8, 0.0F, 0.0F}));
  // Within the view nothing moves.
  b.shape_until_cursor(fonts(), Cursor(10, 2));
  EXPECT_EQ(b.scroll(), (Scroll{8, 0.0F, 0.0F}));
  // A cursor outside the text is moved onto it first.
  b.shape_until_cursor(fonts(), Cursor(99, 99));
  EXPECT_EQ(b.scroll().line, 15U);
}

TEST(BufferScroll, ShapeUntilCursorScrollsHorizontally) {
  Buffer b = buffer_of("a fairly long line of text for a narrow view\n", {14.0F, 20.0F}, 50.0F, 100.0F);
  b.set_wrap(Wrap::None);
  b.shape_until_scroll(fonts());
  const std::size_t end = b.lines()[0].text.size();
  b.shape_until_cursor(fonts(), Cursor(0, end, Affinity::Before));
  const LayoutGlyph& last = b.lines()[0].layout_opt.get()[0].glyphs.back();
  EXPECT_FLOAT_EQ(b.scroll().horizontal, last.x + last.w - 50.0F);
  // Back to the start: the offset moves to the first glyph's left edge.
  b.shape_until_cursor(fonts(), Cursor(0, 0, Affinity::After));
  EXPECT_FLOAT_EQ(b.scroll().horizontal, 0.0F);
  // An empty visual line resets a positive offset to 0.
  b.set_scroll({0, 0.0F, 30.0F});
  b.shape_until_cursor(fonts(), Cursor(1, 0));
  EXPECT_EQ(b.scroll().horizontal, 0.0F);
}

TEST(BufferScroll, LayoutCursorFindsTheVisualLineAndGlyph) {
  // Wrapped into several visual lines at 60 px.
  Buffer b = buffer_of("one two three four five", {14.0F, 20.0F}, 60.0F, 200.0F);
  const auto& visual = b.lines()[0].layout_opt.get();
  ASSERT_GT(visual.size(), 1U);
  const LayoutGlyph& second_first = visual[1].glyphs.front();
  EXPECT_EQ(b.layout_cursor(fonts(), Cursor(0, second_first.start, Affinity::After)),
            (LayoutCursor{0, 1, 0}));
  EXPECT_EQ(b.layout_cursor(fonts(), Cursor(0, visual[0].glyphs.back().end, Affinity::Before)),
            (LayoutCursor{0, 0, visual[0].glyphs.size()}));
  EXPECT_EQ(b.layout_cursor(fonts(), Cursor(0, 0, Affinity::Before)), (LayoutCursor{0, 0, 0}));  // no match
  EXPECT_FALSE(b.layout_cursor(fonts(), Cursor(5, 0)));
}

TEST(BufferCopy, ClonesKeepTheirCaches) {
  Buffer b = buffer_of("a\nb\nc", {14.0F, 20.0F}, 100.0F, 20.0F);
  Buffer copy = b;
  ASSERT_EQ(copy.lines().size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.lines()[i].layout_opt.state(), b.lines()[i].layout_opt.state());
  }
  EXPECT_EQ(copy.scroll(), b.scroll());
  EXPECT_EQ(copy.width_opt(), b.width_opt());
}

}  // namespace
}  // namespace quillery
