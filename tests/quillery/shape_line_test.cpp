// Shaping lines into spans and words: bidirectional spans, words at line
// breaks, tab stops, the ellipsis, decorations and paddings, and the
// line's cache slots.
#include <gtest/gtest.h>

#include <functional>

#include "platform/log.h"
#include "quillery/buffer_line.h"
#include "quillery/font/system.h"
#include "quillery/shape_run.h"
#include "shaping_support.h"

namespace quillery {
namespace {

using namespace shaping_test;

// Shapes with the shared test fonts and the same tab width of 8 that every call here passes;
// TabsAdvanceToTheNextStop shows stops falling every eight space widths.
const ShapeLine& shape(BufferLine& line, ParagraphDirection dir = ParagraphDirection::Auto,
                       FontSystem& sys = common_fonts()) {
  return shape_line(line, sys, 8, dir);
}

// The text of each word of a span, in stored order; blanks as "_".
std::vector<std::string> words(const ShapeSpan& span, std::string_view text) {
  std::vector<std::string> out;
  for (const auto& w : span.words) {
    if (w.glyphs.empty()) {
      out.emplace_back("<empty>");
      continue;
    }
    // Glyph order inside a word follows the direction it is stored in, so the word's byte range is
    // the smallest start and the largest end over all its glyphs, not the front and back glyphs.
    std::size_t s = w.glyphs.front().start, e = w.glyphs.front().end;
    for (const auto& g : w.glyphs) {
      s = std::min(s, g.start);
      e = std::max(e, g.end);
    }
    // Every blank prints as "_", so tabs, spaces and blanks next to a no-break space compare alike
    // in the tables; empty words print "<empty>" and never reach substr.
    out.push_back(w.blank ? "_" : std::string(text.substr(s, e - s)));
  }
  return out;
}

// A span reduced to its bidi level and word texts; the defaulted == and the stream operator let
// EXPECT_EQ compare whole lines and print the differing spans.
struct SpanShape {
  std::uint8_t level;
  std::vector<std::string> words;
  friend bool operator==(const SpanShape&, const SpanShape&) = default;
  friend std::ostream& operator<<(std::ostream& os, const SpanShape& s) {
    os << "{" << int(s.level) << ":";
    for (const auto& w : s.words) os << " '" << w << "'";
    return os << "}";
  }
};

std::vector<SpanShape> spans_of(const ShapeLine& sl, std::string_view text) {
  std::vector<SpanShape> out;
  for (const auto& s : sl.spans) out.push_back({s.level, words(s, text)});
  return out;
}

TEST(ShapeLine, SpansWordsAndDirections) {
  using D = ParagraphDirection;
  struct Case {
    const char* name;
    std::string text;
    D dir;
    bool rtl;
    std::vector<SpanShape> spans;
  };
  // Each of these Hebrew letters is two bytes in UTF-8, so the byte offsets in later cases step by
  // two across them.
  const std::string alef = "\u05D0", bet = "\u05D1", gimel = "\u05D2", dalet = "\u05D3";
  const std::vector<Case> cases = {
      {"empty", "", D::Auto, false, {}},
      {"ascii", "foo bar", D::Auto, false, {{0, {"foo", "_", "bar"}}}},
      {"two blanks", "a  b", D::Auto, false, {{0, {"a", "_", "_", "b"}}}},
      {"blanks only", "   ", D::Auto, false, {{0, {"_", "_", "_"}}}},
      {"tab is a blank", "a\tb", D::Auto, false, {{0, {"a", "_", "b"}}}},
      {"no-break space inside a word", "a\u00A0b c", D::Auto, false, {{0, {"a\u00A0b", "_", "c"}}}},
      {"no-break space before a break", "a\u00A0 b", D::Auto, false, {{0, {"a", "_", "_", "b"}}}},
      {"ascii forced right to left", "ab", D::RightToLeft, true, {{2, {"ab"}}}},
      {"hebrew", alef + bet, D::Auto, true, {{1, {alef + bet}}}},
      {"latin then hebrew", "ab " + alef, D::Auto, false, {{0, {"ab", "_"}}, {1, {alef}}}},
      // Rule L1 resets the tab and the blank before it to the paragraph level.
      {"segment separator", alef + " \t" + bet, D::LeftToRight, false, {{1, {alef}}, {0, {"_", "_"}}, {1, {bet}}}},
      // A right-to-left span in a left-to-right line stores its words from
      // the last to the first.
      {"hebrew words in latin", "x " + alef + bet + " " + gimel + dalet + " y", D::Auto, false,
       {{0, {"x", "_"}}, {1, {gimel + dalet, "_", alef + bet}}, {0, {"_", "y"}}}},
      // And a left-to-right span in a right-to-left line too.
      {"latin words in hebrew", alef + " ab cd " + bet, D::Auto, true,
       {{1, {alef, "_"}}, {2, {"cd", "_", "ab"}}, {1, {"_", bet}}}},
      // A paragraph separator inside the line: two paragraphs, the line takes
      // the first one's direction.
      {"two paragraphs", "ab\u2029" + alef, D::Auto, false, {{0, {"ab", "_"}}, {1, {alef}}}},
  };
  // Every case, the empty line included, must also carry an ellipsis span of exactly one word that
  // has glyphs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BufferLine line = line_of(c.text);
    const ShapeLine& sl = shape(line, c.dir);
    EXPECT_EQ(sl.rtl, c.rtl);
    EXPECT_EQ(spans_of(sl, c.text), c.spans);
    ASSERT_TRUE(sl.ellipsis_span);
    ASSERT_EQ(sl.ellipsis_span->words.size(), 1U);
    EXPECT_FALSE(sl.ellipsis_span->words[0].glyphs.empty());
  }
}

TEST(ShapeLine, BytesThatAreNotUtf8ShapeAsQuestionMarks) {
  // A lone continuation byte and a cut three-byte sequence, around Hebrew so
  // that the bidirectional analysis runs too.
  const std::string text = std::string("a\x80\xE2\x82 ") + "\u05D0" + "\xFF";
  BufferLine line = line_of(text);
  const ShapeLine& sl = shape(line);
  std::size_t question_marks = 0, covered = 0;
  // The glyph id that '?' maps to in the first face of the shared database at normal weight;
  // glyphs are matched by id only.
  const SharedFont fira = common_fonts().get_font((*common_fonts().db().faces().begin()).id, Weight::NORMAL);
  for (const auto& span : sl.spans)
    for (const auto& w : span.words)
      for (const auto& g : w.glyphs) {
        covered += g.end - g.start;
        if (g.glyph_id == nominal_glyph(*fira, U'?')) ++question_marks;
      }
  // Four question marks in all for the invalid bytes, and the glyphs' byte ranges together add up
  // to the whole text, so no byte is dropped.
  EXPECT_EQ(question_marks, 4U);
  EXPECT_EQ(covered, text.size());
}

TEST(ShapeLine, GlyphsOfRightToLeftLinesAreStoredInLogicalOrder) {
  const std::string text = "\u05D0\u05D1\u05D2";
  BufferLine line = line_of(text);
  const ShapeLine& sl = shape(line);
  ASSERT_EQ(sl.spans.size(), 1U);
  const auto& g = sl.spans[0].words[0].glyphs;
  ASSERT_EQ(g.size(), 3U);
  // The three letters start at bytes 0, 2 and 4; stored in logical order, the first glyph is alef
  // at 0 and the last is gimel at 4.
  EXPECT_EQ(g[0].start, 0U);
  EXPECT_EQ(g[2].start, 4U);
}

TEST(ShapeLine, PunctuationPairsDrawnAsOneLigatureStayInOneWord) {
  // A font system with only Fira Code, made the sans-serif family so that default attributes
  // resolve to it.
  auto code = font_system({kFiraCode});
  code->db_mut().set_generic_family(FamilyKind::SansSerif, "Fira Code");
  BufferLine ligature = line_of("x->y");
  EXPECT_EQ(spans_of(shape(ligature, ParagraphDirection::Auto, *code), "x->y"),
            (std::vector<SpanShape>{{0, {"x->y"}}}));
  // Fira Sans draws each mark on its own: the break after "-" stands.
  BufferLine plain = line_of("x->y");
  EXPECT_EQ(spans_of(shape(plain), "x->y"), (std::vector<SpanShape>{{0, {"x-", ">y"}}}));
}

TEST(ShapeLine, TabsAdvanceToTheNextStop) {
  FontSystem& sys = common_fonts();
  // Returns the advance of the first glyph whose start byte is a tab, or -1 so that a missing tab
  // fails the comparison.
  auto tab_advance = [&](const std::string& text) {
    BufferLine line = line_of(text);
    const ShapeLine& sl = shape_line(line, sys, 8, ParagraphDirection::Auto);
    for (const auto& w : sl.spans[0].words)
      for (const auto& g : w.glyphs)
        if (text[g.start] == '\t') return g.x_advance;
    return -1.0F;
  };
  BufferLine space = line_of(" ");
  // s is the advance of one space, the unit the tab stops are measured in.
  const float s = shape(space).spans[0].words[0].glyphs[0].x_advance;
  // Tab at column 0 goes to column 8; after three spaces it goes from 3 to 8, 5 spaces; after
  // eight spaces it is already on a stop and advances a full 8 more to 16.
  EXPECT_FLOAT_EQ(tab_advance("\tx"), 8 * s);
  EXPECT_FLOAT_EQ(tab_advance("   \tx"), 5 * s);
  EXPECT_FLOAT_EQ(tab_advance("        \tx"), 8 * s);
}

TEST(ShapeLine, AZeroWidthTabKeepsItsAdvance) {
  // Basic shaping takes the font's own glyph for U+0009; give it no width
  // through negative letter spacing that cancels the advance exactly.
  FontSystem& sys = common_fonts();
  std::vector<ShapeGlyph> probe;
  // Shapes a lone tab over bytes 0 to 1 to learn the font's own advance for it.
  shape_run(Shaping::Basic, probe, sys, "\t", AttrsList(Attrs{}), 0, 1, false);
  const float adv = probe.at(0).x_advance;
  Attrs zero;
  zero.letter_spacing_opt = LetterSpacing{-adv};
  BufferLine line = new_line("a\tb", LineEnding::None, AttrsList(zero), Shaping::Basic);
  const ShapeLine& sl = shape_line(line, sys, 8, ParagraphDirection::Auto);
  const auto& tab = sl.spans[0].words[1].glyphs[0];
  EXPECT_EQ(tab.x_advance, 0.0F);
  // The glyph after a zero-width tab must still get a finite advance.
  EXPECT_TRUE(std::isfinite(sl.spans[0].words[2].glyphs[0].x_advance));
}

TEST(ShapeLine, EllipsisFallsBackToThreeFullStops) {
  // Noto Arabic alone, so the ellipsis must be built from three full stops.
  auto arabic = font_system({kNotoArabic});  // has "." but no "…"
  BufferLine line = line_of("abc");
  const ShapeLine& sl = shape(line, ParagraphDirection::Auto, *arabic);
  ASSERT_TRUE(sl.ellipsis_span);
  const auto& g = sl.ellipsis_span->words[0].glyphs;
  ASSERT_EQ(g.size(), 3U);
  const SharedFont font = arabic->get_font(g[0].font_id, Weight::NORMAL);
  EXPECT_EQ(g[0].glyph_id, nominal_glyph(*font, U'.'));
  // All three glyphs are the font's nominal '.'; the first and the last are compared to check
  // this.
  EXPECT_EQ(g[2].glyph_id, g[0].glyph_id);
}

TEST(ShapeLine, AWordIsCutWhereItsAttributesChangeFont) {
  AttrsList attrs{Attrs{}};
  Attrs bold;
  bold.weight = Weight::BOLD;
  // Only byte 0 is bold.
  attrs.add_span({0, 1}, bold);
  BufferLine line = new_line("abc", LineEnding::None, attrs, Shaping::Advanced);
  const ShapeLine& sl = shape(line);
  // The span still holds one word, but its first glyph is shaped with a bold face and the rest
  // with the normal one, and the glyph records that weight.
  ASSERT_EQ(sl.spans[0].words.size(), 1U);
  const auto& g = sl.spans[0].words[0].glyphs;
  ASSERT_EQ(g.size(), 3U);
  FontSystem& sys = common_fonts();
  EXPECT_EQ(sys.db().face(g[0].font_id)->weight, Weight::BOLD);
  EXPECT_EQ(sys.db().face(g[1].font_id)->weight, Weight::NORMAL);
  EXPECT_EQ(g[0].font_weight, Weight::BOLD);
}

TEST(ShapeLine, DecorationsCoverTheSpanInPieces) {
  Attrs underlined;
  underlined.text_decoration.underline = UnderlineStyle::Single;
  Attrs struck;
  struck.text_decoration.strikethrough = true;
  AttrsList attrs(underlined);
  // The whole line is underlined and bytes 3 to 5 are also struck through, so decorations split
  // into 0 to 3, 3 to 5 and 5 to 10.
  attrs.add_span({3, 5}, struck);
  BufferLine line = new_line("abcdefghij", LineEnding::None, attrs, Shaping::Advanced);
  const ShapeLine& sl = shape(line);
  const auto& d = sl.spans[0].decorations;
  ASSERT_EQ(d.size(), 3U);
  EXPECT_EQ(d[0].start, 0U);
  EXPECT_EQ(d[0].end, 3U);
  EXPECT_EQ(d[0].decoration.underline, UnderlineStyle::Single);
  EXPECT_EQ(d[1].start, 3U);
  EXPECT_EQ(d[1].end, 5U);
  EXPECT_TRUE(d[1].decoration.strikethrough);
  EXPECT_EQ(d[2].start, 5U);
  EXPECT_EQ(d[2].end, 10U);
  // Fira Sans has underline and strikeout metrics of its own.
  EXPECT_NE(d[0].underline_thickness, 1.0F / 14.0F);
  // Ascent is given in ems: more than half the font size.
  EXPECT_GT(d[0].ascent, 0.5F);
}

TEST(ShapeLine, PaddingBecomesMarksAtTheEndsOfItsSpan) {
  AttrsList attrs{Attrs{}};
  Attrs padded;
  padded.padding = {4.0F, 6.0F};
  // Padding of 4 at the start and 6 at the end, over bytes 2 to 8.
  attrs.add_span({2, 8}, padded);
  BufferLine line = new_line("abcdefghij", LineEnding::None, attrs, Shaping::Advanced);
  const ShapeLine& sl = shape(line);
  EXPECT_EQ(sl.spans[0].start_paddings, (std::vector<PaddingMark>{{2, 4.0F}}));
  EXPECT_EQ(sl.spans[0].end_paddings, (std::vector<PaddingMark>{{8, 6.0F}}));
  // Padding alone yields no decoration piece.
  EXPECT_TRUE(sl.spans[0].decorations.empty());

  // A line without attributes has empty decoration and padding lists.
  BufferLine plain = line_of("abc");
  const ShapeLine& p = shape(plain);
  EXPECT_TRUE(p.spans[0].decorations.empty());
  EXPECT_TRUE(p.spans[0].paddings.empty());
  EXPECT_TRUE(p.spans[0].start_paddings.empty());
  EXPECT_TRUE(p.spans[0].end_paddings.empty());
}

TEST(ShapeLine, MetricsComeFromTheListDefaults) {
  Attrs sized;
  // The metrics on the list's default attributes become the shaped line's metrics: font size 20,
  // line height 30.
  sized.metrics_opt = CacheMetrics::from(20.0F, 30.0F);
  BufferLine line = line_of("a", sized);
  const ShapeLine& sl = shape(line);
  ASSERT_TRUE(sl.metrics_opt);
  EXPECT_EQ(*sl.metrics_opt, (Metrics{20.0F, 30.0F}));
}

// ---- the line record and its caches ----

int count_line_traces(const std::function<void()>& f) {
  // Static so that the sink lambda, which captures nothing, can reach it; it is reset on every
  // call.
  static int count = 0;
  count = 0;
  // Trace level only for the shaping target, so that the per-line messages starting with "Line "
  // reach the sink.
  platform::log::set_filter(platform::log::parse_filter("warn,quillery::shape=trace"));
  platform::log::set_test_sink([](platform::log::Level, std::string_view target, std::string_view message) {
    if (target == "quillery::shape" && message.starts_with("Line ")) ++count;
  });
  f();
  // The sink is removed and the default filter restored after f, so later tests log as usual.
  platform::log::set_test_sink(nullptr);
  platform::log::set_filter(platform::log::parse_filter(platform::log::default_filter));
  return count;
}

TEST(BufferLine, ShapesOnceUntilChanged) {
  BufferLine line = line_of("hello");
  FontSystem& sys = common_fonts();
  // The second call reuses the cached shape: one trace for two calls.
  EXPECT_EQ(count_line_traces([&] {
              shape_line(line, sys, 8, ParagraphDirection::Auto);
              shape_line(line, sys, 8, ParagraphDirection::Auto);
            }),
            1);
  EXPECT_TRUE(line.shape_opt.is_used());
  reset_line_shaping(line);
  // Resetting leaves the shape cached but stale, so the next call shapes again and traces once
  // more.
  EXPECT_TRUE(line.shape_opt.is_cached());
  EXPECT_EQ(count_line_traces([&] { shape_line(line, sys, 8, ParagraphDirection::Auto); }), 1);
}

TEST(BufferLine, SetAlignMarksOnlyTheLayoutStale) {
  BufferLine line = line_of("hello");
  FontSystem& sys = common_fonts();
  layout(line, sys, 16.0F, std::nullopt, Wrap::WordOrGlyph, Ellipsize::none(), std::nullopt, 8, false,
         ParagraphDirection::Auto);
  // The line already has no alignment, so setting none changes nothing, returns false and leaves
  // the layout in use.
  EXPECT_FALSE(set_align(line, std::nullopt));
  EXPECT_TRUE(line.layout_opt.is_used());
  // A new alignment returns true and only marks the layout stale; the shape stays in use.
  EXPECT_TRUE(set_align(line, Align::Center));
  EXPECT_TRUE(line.layout_opt.is_cached());
  EXPECT_TRUE(line.shape_opt.is_used());
}

TEST(BufferLine, SplitJoinRefillAndTake) {
  AttrsList attrs{Attrs{}};
  Attrs bold;
  bold.weight = Weight::BOLD;
  attrs.add_span({1, 6}, bold);
  BufferLine line = new_line("abcdefgh", LineEnding::CrLf, attrs, Shaping::Basic);
  line.metadata = 7;
  line.align = Align::Right;
  shape_line(line, common_fonts(), 8, ParagraphDirection::Auto);

  // Splitting at byte 3: the head loses its line ending and metadata and its shape goes stale; the
  // rest takes the ending, shaping and alignment, starts with no shape, and its attributes shift
  // left by 3, so bold 1 to 6 becomes 0 to 3.
  BufferLine rest = split_off(line, 3);
  EXPECT_EQ(line.text, "abc");
  EXPECT_EQ(line.ending, LineEnding::None);
  EXPECT_FALSE(line.metadata);
  EXPECT_TRUE(line.shape_opt.is_cached());
  EXPECT_EQ(rest.text, "defgh");
  EXPECT_EQ(rest.ending, LineEnding::CrLf);
  EXPECT_EQ(rest.shaping, Shaping::Basic);
  EXPECT_EQ(rest.align, Align::Right);
  EXPECT_TRUE(rest.shape_opt.is_empty());
  EXPECT_EQ(rest.attrs_list.get_span(2).weight, Weight::BOLD);
  EXPECT_EQ(rest.attrs_list.get_span(3).weight, Weight::NORMAL);

  // Joining appends the rest, takes its ending, and shifts bold back to 1 to 6: byte 5 bold, byte
  // 6 normal.
  join_line(line, rest);
  EXPECT_EQ(line.text, "abcdefgh");
  EXPECT_EQ(line.ending, LineEnding::CrLf);
  EXPECT_EQ(line.attrs_list.get_span(5).weight, Weight::BOLD);
  EXPECT_EQ(line.attrs_list.get_span(6).weight, Weight::NORMAL);

  // Refilling replaces the text and attributes and sets the ending to Lf, shaping to Advanced and
  // clears the alignment.
  refill_line(line, "xyz", AttrsList(Attrs{}));
  EXPECT_EQ(line.text, "xyz");
  EXPECT_EQ(line.ending, LineEnding::Lf);
  EXPECT_EQ(line.shaping, Shaping::Advanced);
  EXPECT_FALSE(line.align);

  Attrs red;
  red.color_opt = Color::rgb(255, 0, 0);
  line.attrs_list = AttrsList(red);
  // Taking moves the list out and leaves a list whose defaults have no color.
  const AttrsList taken = take_attrs_list(line);
  EXPECT_EQ(taken.defaults().color_opt, red.color_opt);
  EXPECT_FALSE(line.attrs_list.defaults().color_opt);

  const BufferLine empty = empty_line();
  EXPECT_TRUE(empty.text.empty());
  EXPECT_EQ(empty.ending, LineEnding::None);
  EXPECT_EQ(empty.shaping, Shaping::Advanced);
  EXPECT_TRUE(empty.shape_opt.is_empty() && empty.layout_opt.is_empty());
}

TEST(BufferLineDeath, SplitOffTheMiddleOfACharacterStops) {
  // "é" is two bytes, so byte 1 is inside it and splitting there must stop with a message naming
  // is_char_boundary.
  EXPECT_DEATH(
      {
        BufferLine line = line_of("\u00E9");
        split_off(line, 1);
      },
      "is_char_boundary");
}

}  // namespace
}  // namespace quillery
