/*
 * Tests the attribute types: how AttrsList inserts, looks up, splits, joins and resets spans, and
 * how Attrs equality, font-selection compatibility and debug formatting behave. Every list starts
 * from a default weight of 400 made by with_weight, and spans are added through add_span. spans_of
 * flattens a list into Span triples of start, end and weight, so table cases can compare whole
 * results with one EXPECT_EQ. Span's operator<< lets gtest print those triples when a comparison
 * fails.
 */
#include "quillery/attrs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quillery {
namespace {

// Only the weight differs from a default Attrs, so each span in these tests is told apart by its
// weight value alone.
Attrs with_weight(std::uint16_t w) {
  Attrs a;
  a.weight = Weight{w};
  return a;
}

// One span in flattened form: the half-open range [start, end) and its weight. The defaulted ==
// compares all three fields, so vectors of spans compare element by element.
struct Span {
  std::size_t start, end;
  std::uint16_t weight;
  friend bool operator==(const Span&, const Span&) = default;
};

// Prints a span as [start,end)=weight, for example [2,5)=700, which gtest shows when an EXPECT_EQ
// on span vectors fails.
std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << "[" << s.start << "," << s.end << ")=" << s.weight;
}

// Only the weight of each span is kept, so a case's expected list says nothing about other
// attribute fields. The spans come out in the order spans() yields them.
std::vector<Span> spans_of(const AttrsList& list) {
  std::vector<Span> out;
  for (const auto& [r, a] : list.spans()) out.push_back({r.start, r.end, a.weight.value});
  return out;
}

TEST(AttrsList, GetSpanUsesDefaultsOutsideSpansAndEndsAreExclusive) {
  AttrsList list(with_weight(400));
  // The span covers offsets 2, 3 and 4. Every other offset falls back to the list's default of
  // 400.
  list.add_span({2, 5}, with_weight(700));
  EXPECT_EQ(list.get_span(0).weight.value, 400);
  EXPECT_EQ(list.get_span(2).weight.value, 700);
  EXPECT_EQ(list.get_span(4).weight.value, 700);
  EXPECT_EQ(list.get_span(5).weight.value, 400);    // a span's end is not part of it
  EXPECT_EQ(list.get_span(999).weight.value, 400);  // offsets aren't checked against any text
}

TEST(AttrsList, InsertionCutsMergesAndIgnoresEmptyRanges) {
  struct Case {
    const char* name;
    std::vector<Span> adds;
    std::vector<Span> expected;
  };
  // Each case applies its adds in order to a fresh list with default 400. For example, adding
  // [0,10)=700 and then [2,4)=300 leaves [0,2)=700, [2,4)=300 and [4,10)=700. Ranges such as [3,3)
  // and [6,4) add nothing.
  const std::vector<Case> cases = {
      {"touching equal spans merge", {{0, 5, 700}, {5, 10, 700}}, {{0, 10, 700}}},
      {"touching different spans stay apart", {{0, 5, 700}, {5, 10, 300}}, {{0, 5, 700}, {5, 10, 300}}},
      {"insert inside cuts in three", {{0, 10, 700}, {2, 4, 300}}, {{0, 2, 700}, {2, 4, 300}, {4, 10, 700}}},
      {"empty range ignored", {{0, 5, 700}, {3, 3, 300}, {6, 4, 300}}, {{0, 5, 700}}},
      {"straddling insert trims both neighbours",
       {{0, 4, 700}, {6, 10, 300}, {2, 8, 500}},
       {{0, 2, 700}, {2, 8, 500}, {8, 10, 300}}},
      {"filling a gap merges on both sides", {{0, 2, 700}, {4, 6, 700}, {2, 4, 700}}, {{0, 6, 700}}},
      {"covering insert replaces everything", {{1, 2, 700}, {3, 4, 300}, {0, 5, 500}}, {{0, 5, 500}}},
      {"same value inside an equal span stays one", {{0, 10, 700}, {3, 6, 700}}, {{0, 10, 700}}},
  };
  for (const auto& c : cases) {
    AttrsList list(with_weight(400));
    for (const auto& s : c.adds) list.add_span({s.start, s.end}, with_weight(s.weight));
    EXPECT_EQ(spans_of(list), c.expected) << c.name;
  }
}

TEST(AttrsList, SplitOff) {
  struct Case {
    const char* name;
    std::vector<Span> spans;
    std::size_t at;
    std::vector<Span> kept;
    std::vector<Span> moved;
  };
  // split_off(at) keeps the part before at and returns the rest rebased to 0. In the mixed case at
  // 4, [2,6)=300 is cut into a kept [2,4) and a moved [0,2), and [7,9)=500 becomes [3,5).
  const std::vector<Case> cases = {
      {"at 0 moves everything unshifted", {{1, 3, 700}, {5, 8, 300}}, 0, {}, {{1, 3, 700}, {5, 8, 300}}},
      {"at the last end moves nothing", {{1, 3, 700}, {5, 8, 300}}, 8, {{1, 3, 700}, {5, 8, 300}}, {}},
      {"beyond the last end moves nothing", {{1, 3, 700}}, 20, {{1, 3, 700}}, {}},
      {"straddling span is cut", {{1, 6, 700}}, 3, {{1, 3, 700}}, {{0, 3, 700}}},
      {"mixed", {{0, 2, 700}, {2, 6, 300}, {7, 9, 500}}, 4, {{0, 2, 700}, {2, 4, 300}}, {{0, 2, 300}, {3, 5, 500}}},
  };
  for (const auto& c : cases) {
    AttrsList list(with_weight(400));
    for (const auto& s : c.spans) list.add_span({s.start, s.end}, with_weight(s.weight));
    AttrsList tail = list.split_off(c.at);
    EXPECT_EQ(spans_of(list), c.kept) << c.name;
    EXPECT_EQ(spans_of(tail), c.moved) << c.name;
    // The returned tail must carry the same owned defaults as the list it was split from.
    EXPECT_TRUE(tail.defaults_owned() == list.defaults_owned()) << c.name;
  }
}

TEST(AttrsList, AppendJoinedLaysDefaultsUnderSpans) {
  // Equal defaults: only the joined line's spans arrive, shifted.
  AttrsList a(with_weight(400));
  AttrsList b(with_weight(400));
  b.add_span({1, 2}, with_weight(700));
  // b is appended at offset 5 with a joined length of 4. Because the defaults are equal, only b's
  // span [1,2) arrives, shifted to [6,7).
  a.append_joined(b, 5, 4);
  EXPECT_EQ(spans_of(a), (std::vector<Span>{{6, 7, 700}}));

  // Other defaults: they cover the joined text, its spans lie over them.
  AttrsList c(with_weight(400));
  AttrsList d(with_weight(300));
  d.add_span({1, 2}, with_weight(700));
  c.append_joined(d, 5, 4);
  // The defaults differ (300 against 400), so the whole joined range [5,9) gets 300 and the
  // shifted [6,7)=700 cuts it in three. The list's own defaults stay 400.
  EXPECT_EQ(spans_of(c), (std::vector<Span>{{5, 6, 300}, {6, 7, 700}, {7, 9, 300}}));
  EXPECT_EQ(c.defaults().weight.value, 400);

  // Joining an empty line with other defaults adds nothing for them.
  AttrsList e(with_weight(400));
  e.append_joined(AttrsList(with_weight(300)), 5, 0);
  EXPECT_TRUE(e.spans().empty());
}

TEST(AttrsList, ResetDropsSpansAndTakesNewDefaults) {
  AttrsList list(with_weight(400));
  list.add_span({0, 3}, with_weight(700));
  list.reset(with_weight(200));
  EXPECT_TRUE(list.spans().empty());
  EXPECT_EQ(list.get_span(1).weight.value, 200);
}

TEST(AttrsList, NamedFamilyIsOwnedByTheList) {
  std::string name = "Fira Sans";
  Attrs a;
  a.family = Family::named(name);
  AttrsList list(Attrs{});
  list.add_span({0, 4}, a);
  name = "Something else";  // the caller's string changes; the list kept its own copy
  EXPECT_EQ(list.get_span(0).family, Family::named("Fira Sans"));
}

TEST(Attrs, EqualityRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Attrs a, b;
  a.letter_spacing_opt = LetterSpacing{nan};
  b.letter_spacing_opt = LetterSpacing{nan};
  EXPECT_EQ(a, b) << "two NaN letter spacings are equal";

  Attrs c, d;
  c.padding = {0.0F, 1.0F};
  d.padding = {-0.0F, 1.0F};
  EXPECT_EQ(c, d) << "0.0 and -0.0 padding are equal";

  Attrs e, f;
  e.metrics_opt = CacheMetrics::from(0.0F, 10.0F);
  f.metrics_opt = CacheMetrics::from(-0.0F, 10.0F);
  EXPECT_NE(e, f) << "font sizes whose bits differ are not equal";

  EXPECT_NE(Family::named("SansSerif"), Family::sans_serif());
  EXPECT_NE(Family::named("Arial"), Family::named("arial"));
  Attrs g, h;
  g.family = Family::named("serif");
  h.family = Family::serif();
  EXPECT_NE(g, h) << "a named family never equals a generic one";

  Attrs i, j;
  // Enabling and disabling the same tag are distinct states, so these two feature sets compare
  // unequal.
  i.font_features.enable(FeatureTag::of("liga"));
  j.font_features.disable(FeatureTag::of("liga"));
  EXPECT_NE(i, j);
  Attrs k, l;
  k.letter_spacing_opt = LetterSpacing{0.0F};
  EXPECT_NE(k, l) << "present and absent differ";

  // own_attrs results compare by the same rules as the Attrs they come from: the NaN spacings are
  // equal, and font sizes that differ only in their bits are not.
  EXPECT_TRUE(own_attrs(a) == own_attrs(b));
  EXPECT_FALSE(own_attrs(e) == own_attrs(f));
}

TEST(Attrs, CompatibleComparesOnlyFontSelection) {
  Attrs a, b;
  b.color_opt = Color::rgb(1, 2, 3);
  b.letter_spacing_opt = LetterSpacing{0.5F};
  EXPECT_TRUE(compatible(a, b));
  // Style takes part in font selection, so changing it alone makes the two incompatible.
  b.style = Style::Italic;
  EXPECT_FALSE(compatible(a, b));
}

TEST(Attrs, DebugForms) {
  EXPECT_EQ(fmt::format("{}", Family::named("Fira Sans")), "Name(\"Fira Sans\")");
  EXPECT_EQ(fmt::format("{}", Family::sans_serif()), "SansSerif");
  EXPECT_EQ(fmt::format("{}", CacheKeyFlags::FAKE_ITALIC | CacheKeyFlags::PIXEL_FONT), "FAKE_ITALIC | PIXEL_FONT");
  // Bits with no flag name are printed together as one hex value after the named flags.
  EXPECT_EQ(fmt::format("{}", CacheKeyFlags::DISABLE_HINTING | CacheKeyFlags{0x30}), "DISABLE_HINTING | 0x30");
  EXPECT_EQ(fmt::format("{}", CacheKeyFlags::NONE), "(empty)");
}

}  // namespace
}  // namespace quillery
