// Cursor motion over Latin, combining marks, flags, right-to-left and mixed
// lines, wrapped lines and pages; hit tests above, below, beside and between
// glyph halves.
#include "quillery/cursor.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>

#include "editor_support.h"
#include "support.h"

namespace quillery {
namespace {

using namespace editor_test;
using A = Affinity;

// Checks cursor_motion and hit against buffers made by buffer_of and shaped with the shared test
// fonts. The motion table passes each row's start cursor, remembered column and motion to
// cursor_motion on a fresh 500 px wide buffer and compares the whole CursorMove; nullopt means the
// motion was refused. The wrapped-line test chains Down moves, feeding each returned cursor and
// column into the next call, then comes back with one Vertical move. The hit tests read glyph
// positions from the shaped layout and probe points relative to them, so they follow whatever
// widths the fonts produce.
TEST(CursorMotion, Table) {
  // One table row: x is the remembered column passed in, expected is the whole result or nullopt,
  // height is the viewport height given to the buffer and line_height is the second metric.
  struct Case {
    const char* name;
    std::string text;
    Cursor from;
    std::optional<std::int32_t> x;
    Motion motion;
    std::optional<CursorMove> expected;
    // The defaulted fields let most rows stop after expected; only the page rows and the sub-pixel
    // row fill them, and they do so by position.
    std::optional<float> height = std::nullopt;
    float line_height = 20.0F;
  };
  // Each letter takes two UTF-8 bytes, so byte 8 ends the first word, 9 starts the second and 17
  // is the line end, which the word rows rely on.
  const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";  // two words, 8 + 1 + 8 bytes
  const std::string three = "abcdef\nab\nabcdef";
  const std::vector<Case> cases = {
      // Graphemes, across line starts and ends.
      {"Previous at the start", "ab", {0, 0, A::Before}, 3, motion::Previous{}, CursorMove{{0, 0, A::Before}, {}}},
      {"Next at the end", "ab", {0, 2, A::Before}, 3, motion::Next{}, CursorMove{{0, 2, A::Before}, {}}},
      {"Previous into the line above", "ab\ncd", {1, 0, A::Before}, {}, motion::Previous{},
       CursorMove{{0, 2, A::After}, {}}},
      {"Next into the line below", "ab\ncd", {0, 2, A::After}, {}, motion::Next{}, CursorMove{{1, 0, A::Before}, {}}},
      {"Next over a combining mark", "e\u0301x", {0, 0}, {}, motion::Next{}, CursorMove{{0, 3, A::Before}, {}}},
      {"Previous over a combining mark", "e\u0301x", {0, 3}, {}, motion::Previous{},
       CursorMove{{0, 0, A::After}, {}}},
      {"Next over a flag", "\U0001F1EB\U0001F1F7x", {0, 0}, {}, motion::Next{}, CursorMove{{0, 8, A::Before}, {}}},
      {"Previous over a flag", "\U0001F1EB\U0001F1F7x", {0, 8}, {}, motion::Previous{},
       CursorMove{{0, 0, A::After}, {}}},
      {"Previous on a line that is missing", "ab", {4, 0}, {}, motion::Previous{}, std::nullopt},
      // By direction.
      {"Left on a left-to-right line", "abc", {0, 2}, {}, motion::Left{}, CursorMove{{0, 1, A::After}, {}}},
      {"Right on a left-to-right line", "abc", {0, 2}, {}, motion::Right{}, CursorMove{{0, 3, A::Before}, {}}},
      {"Left on a right-to-left line", hebrew, {0, 0}, {}, motion::Left{}, CursorMove{{0, 2, A::Before}, {}}},
      {"Right on a right-to-left line", hebrew, {0, 4}, {}, motion::Right{}, CursorMove{{0, 2, A::After}, {}}},
      {"Left on a mixed line that starts left-to-right", "abc " + hebrew, {0, 6}, {}, motion::Left{},
       CursorMove{{0, 4, A::After}, {}}},
      {"LeftWord on a right-to-left line", hebrew, {0, 0}, {}, motion::LeftWord{}, CursorMove{{0, 8}, {}}},
      {"RightWord on a right-to-left line", hebrew, {0, 17}, {}, motion::RightWord{}, CursorMove{{0, 9}, {}}},
      {"Left on a missing line", "abc", {3, 1}, 4, motion::Left{}, CursorMove{{3, 1}, 4}},
      // Line ends.
      {"Home", "abc", {0, 2, A::After}, 1, motion::Home{}, CursorMove{{0, 0, A::After}, {}}},
      {"ParagraphEnd", "abc", {0, 1, A::After}, 1, motion::ParagraphEnd{}, CursorMove{{0, 3, A::After}, {}}},
      {"SoftHome after blanks", "   abc", {0, 5}, {}, motion::SoftHome{}, CursorMove{{0, 3}, {}}},
      {"SoftHome on blanks only", "   ", {0, 2}, {}, motion::SoftHome{}, CursorMove{{0, 0}, {}}},
      {"SoftHome after a tab and a no-break space", "\t\u00A0x", {0, 4}, {}, motion::SoftHome{},
       CursorMove{{0, 3}, {}}},
      {"End on a missing line", "abc", {2, 0}, {}, motion::End{}, std::nullopt},
      // Words.
      {"PreviousWord from inside a word", "foo bar", {0, 5}, {}, motion::PreviousWord{}, CursorMove{{0, 4}, {}}},
      {"PreviousWord from a word start", "foo bar", {0, 4}, {}, motion::PreviousWord{}, CursorMove{{0, 0}, {}}},
      {"NextWord from the start", "foo bar", {0, 0}, {}, motion::NextWord{}, CursorMove{{0, 3}, {}}},
      {"NextWord from a word end", "foo bar", {0, 3}, {}, motion::NextWord{}, CursorMove{{0, 7}, {}}},
      {"NextWord past the last word", "foo bar!", {0, 7}, {}, motion::NextWord{}, CursorMove{{0, 8}, {}}},
      {"PreviousWord into the line above", "foo\nbar", {1, 0, A::After}, {}, motion::PreviousWord{},
       CursorMove{{0, 3, A::After}, {}}},
      {"NextWord into the line below", "foo\nbar", {0, 3}, {}, motion::NextWord{}, CursorMove{{1, 0}, {}}},
      {"PreviousWord skips punctuation", "a, (b)", {0, 5}, {}, motion::PreviousWord{}, CursorMove{{0, 4}, {}}},
      {"NextWord over digits", "12.5 kg", {0, 0}, {}, motion::NextWord{}, CursorMove{{0, 4}, {}}},
      // Buffer ends.
      {"BufferStart", "ab\ncd", {1, 1, A::After}, 2, motion::BufferStart{}, CursorMove{{0, 0, A::After}, {}}},
      {"BufferEnd", "ab\ncd", {0, 1}, 2, motion::BufferEnd{}, CursorMove{{1, 2}, {}}},
      // Visual lines, keeping the remembered column (a glyph index).
      {"Up on the first visual line", "foo bar", {0, 2, A::After}, {}, motion::Up{}, CursorMove{{0, 2, A::After}, 2}},
      {"Down on the last visual line", three, {2, 4, A::After}, {}, motion::Down{}, CursorMove{{2, 4, A::After}, 4}},
      {"Down into a short line", three, {0, 5, A::After}, {}, motion::Down{}, CursorMove{{1, 2, A::Before}, 5}},
      {"Down from a short line with a column", three, {1, 2, A::Before}, 5, motion::Down{},
       CursorMove{{2, 5, A::After}, 5}},
      {"Up with a negative column", three, {2, 1, A::After}, -1, motion::Up{}, CursorMove{{1, 2, A::Before}, -1}},
      {"Vertical 45 px with 20 px lines", three, {0, 3, A::After}, {}, motion::Vertical{45},
       CursorMove{{2, 3, A::After}, 3}},
      {"Vertical -25 px", three, {2, 3, A::After}, {}, motion::Vertical{-25}, CursorMove{{1, 2, A::Before}, 3}},
      {"Vertical less than a line", three, {0, 3, A::After}, 7, motion::Vertical{19}, CursorMove{{0, 3, A::After}, 7}},
      {"Vertical far past the end", three, {0, 3, A::After}, {}, motion::Vertical{INT_MAX},
       CursorMove{{2, 3, A::After}, 3}},
      {"Vertical with lines under a pixel", three, {0, 3, A::After}, {}, motion::Vertical{1},
       CursorMove{{1, 2, A::Before}, 3}, std::nullopt, 0.5F},
      {"PageDown without a height", three, {0, 3, A::After}, 9, motion::PageDown{}, CursorMove{{0, 3, A::After}, 9}},
      {"PageDown by a 40 px view", three, {0, 3, A::After}, {}, motion::PageDown{}, CursorMove{{2, 3, A::After}, 3},
       40.0F},
      {"PageUp by a 20 px view", three, {2, 3, A::After}, {}, motion::PageUp{}, CursorMove{{1, 2, A::Before}, 3},
       20.0F},
      {"GotoLine", three, {0, 3, A::After}, 6, motion::GotoLine{2}, CursorMove{{2, 3, A::After}, 6}},
      {"GotoLine to a missing line", three, {0, 3, A::After}, {}, motion::GotoLine{7}, std::nullopt},
      {"LayoutCursor", three, {0, 0}, 1, motion::LayoutCursor{{2, 0, 4}}, CursorMove{{2, 4, A::After}, 1}},
      {"LayoutCursor past the glyphs", three, {0, 0}, {}, motion::LayoutCursor{{1, 3, 9}},
       CursorMove{{1, 2, A::Before}, {}}},
      {"LayoutCursor on an empty line", "a\n", {0, 0}, {}, motion::LayoutCursor{{1, 0, 0}},
       CursorMove{{1, 0, A::After}, {}}},
  };
  // Each row builds its own buffer, so no layout or scroll state carries over between cases, and
  // SCOPED_TRACE names the failing row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // At 500 px no line wraps, so each logical line is one 20 px visual line; a Vertical move of
    // 45 px therefore crosses two lines and one of 19 px crosses none.
    Buffer b = buffer_of(c.text, {14.0F, c.line_height}, 500.0F, c.height);
    EXPECT_EQ(cursor_motion(b, fonts(), c.from, c.x, c.motion), c.expected);
  }
}

// A 60 px width wraps one logical line into at least three visual lines, and each Down is expected
// to land on the first glyph start of the next visual line with After affinity.
TEST(CursorMotion, WrappedLinesMoveByVisualLine) {
  Buffer b = buffer_of("one two three four five six", {14.0F, 20.0F}, 60.0F, 200.0F);
  const auto visual = b.lines()[0].layout_opt.get();
  ASSERT_GE(visual.size(), 3U);
  Cursor c(0, 0, A::After);
  std::optional<std::int32_t> x;
  // Starting at k = 1 visits every visual line after the first, and carrying x forward keeps the
  // remembered column the way a real caller would.
  for (std::size_t k = 1; k < visual.size(); ++k) {
    auto moved = cursor_motion(b, fonts(), c, x, motion::Down{});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->cursor, Cursor(0, visual[k].glyphs.front().start, A::After)) << k;
    c = moved->cursor;
    x = moved->cursor_x_opt;
  }
  // One Vertical move of -20 px for each visual line moved down, 20 being the line height, should
  // undo every Down and return to the very start.
  auto back = cursor_motion(b, fonts(), c, x, motion::Vertical{-20 * static_cast<int>(visual.size() - 1)});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cursor, Cursor(0, 0, A::After));
}

// The visible glyphs of line `line` in one buffer.
const std::vector<LayoutGlyph>& glyphs_of(const Buffer& b, std::size_t line) {
  // Only the first visual line is taken, so this suits lines that do not wrap, as in the 200 px
  // buffers below.
  return b.lines()[line].layout_opt.get()[0].glyphs;
}

// Places a Latin line over a Hebrew line, 20 px each, in a 200 by 100 px view, and probes points
// above, below and beside the lines and inside each glyph half.
TEST(Hit, AboveBelowBesideAndBetweenGlyphHalves) {
  const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD";
  Buffer b = buffer_of("abc\n" + hebrew, {14.0F, 20.0F}, 200.0F, 100.0F);
  const auto& ltr = glyphs_of(b, 0);
  const auto& rtl = glyphs_of(b, 1);
  ASSERT_EQ(ltr.size(), 3U);
  ASSERT_EQ(rtl.size(), 4U);
  // Points at a quarter and three quarters of a glyph's width sit well inside one half, away from
  // the midpoint where the chosen side flips.
  auto left_half = [](const LayoutGlyph& g) { return g.x + g.w * 0.25F; };
  auto right_half = [](const LayoutGlyph& g) { return g.x + g.w * 0.75F; };
  // The right-to-left line is drawn from its right edge: its first glyph is
  // the logically first letter.
  ASSERT_EQ(rtl[0].start, 0U);
  // Because of this, the right half of a glyph on that line is its logical start:
  // right_half(rtl[0]) expects index 0, and left_half(rtl[0]) expects byte 2, the end of the first
  // two-byte letter.
  ASSERT_GT(rtl[0].x, rtl[3].x);

  struct Case {
    const char* name;
    float x;
    float y;
    std::optional<Cursor> expected;
  };
  // y 10 falls in the first 20 px line and y 30 in the second; y -5 and 95 lie outside both lines
  // and are expected to snap to the buffer's start and end.
  const std::vector<Case> cases = {
      {"above the first line", 10.0F, -5.0F, Cursor(0, 0, A::Before)},
      {"below the last line", 10.0F, 95.0F, Cursor(1, hebrew.size(), A::Before)},
      {"left half of the last glyph", left_half(ltr[2]), 10.0F, Cursor(0, 2, A::After)},
      {"right half of the last glyph", right_half(ltr[2]), 10.0F, Cursor(0, 3, A::Before)},
      {"left half of a middle glyph", left_half(ltr[1]), 10.0F, Cursor(0, 1, A::After)},
      {"right half of a middle glyph", right_half(ltr[1]), 10.0F, Cursor(0, 2, A::Before)},
      {"left of the line", -4.0F, 10.0F, Cursor(0, 0, A::After)},
      {"right of the line", 190.0F, 10.0F, Cursor(0, 3, A::Before)},
      {"right half of a right-to-left glyph", right_half(rtl[0]), 30.0F, Cursor(1, 0, A::After)},
      {"left half of a right-to-left glyph", left_half(rtl[0]), 30.0F, Cursor(1, 2, A::Before)},
      {"left of a right-to-left line", 2.0F, 30.0F, Cursor(1, hebrew.size(), A::Before)},
      {"right of a right-to-left line", 199.5F, 30.0F, Cursor(1, 0, A::After)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // hit yields an optional, so comparing optionals checks both that a cursor was found and which
    // one.
    EXPECT_EQ(hit(b, c.x, c.y), c.expected);
  }
}

TEST(Hit, GraphemesShareALigatureGlyph) {
  // Fira Sans draws "fi" as one ligature glyph over two graphemes.
  Buffer b = buffer_of("fi", {14.0F, 20.0F}, 200.0F, 100.0F);
  const auto& glyphs = glyphs_of(b, 0);
  ASSERT_EQ(glyphs.size(), 1U);
  const LayoutGlyph& g = glyphs[0];
  // An end of 2 confirms that the single glyph spans both one-byte graphemes before the split is
  // probed.
  ASSERT_EQ(g.end, 2U);
  EXPECT_EQ(hit(b, g.x + g.w * 0.1F, 10.0F), Cursor(0, 0, A::After));
  EXPECT_EQ(hit(b, g.x + g.w * 0.4F, 10.0F), Cursor(0, 1, A::Before));
  EXPECT_EQ(hit(b, g.x + g.w * 0.6F, 10.0F), Cursor(0, 1, A::After));
  EXPECT_EQ(hit(b, g.x + g.w * 0.9F, 10.0F), Cursor(0, 2, A::Before));
}

// A buffer whose text was set but never shaped has no layout, so hit must return nullopt, yet it
// must still log exactly one timing line under the quillery::buffer target.
TEST(Hit, NothingVisibleAndTheTraceLine) {
  Buffer b(Metrics{14.0F, 20.0F});
  b.set_buffer_text("a", Attrs{}, Shaping::Advanced);  // never shaped
  test::LogCapture log;
  EXPECT_FALSE(hit(b, 1.0F, 1.0F));
  const auto lines = log.messages("quillery::buffer");
  ASSERT_EQ(lines.size(), 1U);
  // The pattern needs the click coordinates printed as whole numbers and a decimal duration ending
  // in ns, µs, ms or s.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(click\(1, 1\): [0-9.]+(ns|µs|ms|s))"))) << lines[0];
}

}  // namespace
}  // namespace quillery
