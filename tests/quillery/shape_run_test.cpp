// Shaping runs: one font against HarfBuzz's own command-line shaper, the
// fallback splice, the cluster ends, the scripts and plans, and basic mode.
#include "quillery/shape_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>

#include "../support.h"
#include "platform/log.h"
#include "quillery/font/system.h"
#include "quillery/shaping_scratch.h"
#include "shaping_support.h"

namespace quillery {
namespace {

using namespace shaping_test;

struct RefGlyph {
  unsigned gid = 0;
  std::size_t cluster = 0;
  int x_offset = 0, y_offset = 0, x_advance = 0;
};

// `hb-shape` run with LC_ALL=C on the same font, text and direction.
std::vector<RefGlyph> hb_shape(const fs::path& font, unsigned face_index, const std::string& text, bool rtl) {
  tests::TempDir dir;
  const auto text_file = dir.path / "text.txt";
  tests::spit(text_file, text);
  // `--utf8-clusters` makes hb-shape report clusters as byte offsets into the UTF-8 text, the same
  // unit shape_with_font uses. `2>&1` sends hb-shape's error output into `out`, so it shows up in
  // the failure message below.
  const std::string cmd = "LC_ALL=C hb-shape --no-glyph-names --utf8-clusters --direction=" +
                          std::string(rtl ? "rtl" : "ltr") + " --face-index=" + std::to_string(face_index) +
                          " --text-file='" + text_file.string() + "' '" + font.string() + "' 2>&1";
  std::string out;
  // If the command cannot be started, `out` stays empty, no glyphs are parsed, and the check below
  // fails with an empty message.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::vector<RefGlyph> glyphs;
  // Captures the glyph id, the cluster, an optional x,y offset pair and the advance. For example,
  // "12=3@-5,20+600" gives gid 12, cluster 3, x_offset -5, y_offset 20 and x_advance 600; without
  // "@..." both offsets stay 0.
  static const std::regex entry(R"((\d+)=(\d+)(?:@(-?\d+),(-?\d+))?\+(-?\d+))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), entry); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    RefGlyph g;
    g.gid = static_cast<unsigned>(std::stoul(m[1]));
    g.cluster = std::stoul(m[2]);
    if (m[3].matched) {
      g.x_offset = std::stoi(m[3]);
      g.y_offset = std::stoi(m[4]);
    }
    g.x_advance = std::stoi(m[5]);
    glyphs.push_back(g);
  }
  EXPECT_FALSE(glyphs.empty()) << "hb-shape said: " << out;
  return glyphs;
}

TEST(ShapeRun, OneFontMatchesHbShape) {
  struct Case {
    const char* name;
    fs::path font;
    std::string text;
    bool rtl;
  };
  const std::vector<Case> cases = {
      {"Latin ligatures", kFiraCode, "a->b!=c<=>www", false},
      {"Arabic", kNotoArabic, "\u0645\u0631\u062D\u0628\u0627\u064B", true},
      {"Hebrew", kNotoHebrew, "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD", true},
      {"Devanagari", kNotoDevanagari, "\u0928\u092E\u0938\u094D\u0924\u0947", false},
      {"CJK", kNotoCjk, "\u65E5\u672C\u8A9E\u3001\u304B\u306A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sys = font_system({c.font});
    // Shapes with the first face only, and passes face.index to hb-shape as well, so both tools
    // pick the same face from a collection file such as the CJK .ttc.
    const FaceInfo& face = *sys->db().faces().begin();
    const SharedFont font = sys->get_font(face.id, Weight::NORMAL);
    ASSERT_TRUE(font);
    // The run sits inside a longer line: clusters are line offsets.
    const std::string line = "xy " + c.text + " z";
    const AttrsList attrs{Attrs{}};
    std::vector<ShapeGlyph> glyphs;
    std::vector<std::size_t> missing;
    shape_with_font(*sys, glyphs, *font, line, attrs, 3, 3 + c.text.size(), c.rtl, missing);
    // An empty `missing` means the font had a glyph for every cluster, so nothing would be left
    // for a fallback font.
    EXPECT_TRUE(missing.empty());
    const auto ref = hb_shape(c.font, face.index, c.text, c.rtl);
    ASSERT_EQ(glyphs.size(), ref.size());
    // Glyph metrics come back as fractions of an em, and hb-shape reports font units. Scaling by
    // units_per_em and rounding makes them comparable: with 1000 units per em, an advance of 0.6
    // becomes 600.
    const float upem = font->metrics().units_per_em;
    for (std::size_t i = 0; i < ref.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(glyphs[i].glyph_id, ref[i].gid);
      EXPECT_EQ(glyphs[i].start, 3 + ref[i].cluster);
      EXPECT_EQ(std::lround(glyphs[i].x_advance * upem), ref[i].x_advance);
      EXPECT_EQ(std::lround(glyphs[i].x_offset * upem), ref[i].x_offset);
      EXPECT_EQ(std::lround(glyphs[i].y_offset * upem), ref[i].y_offset);
    }
  }
}

// Runs shaped in advanced mode with the common fonts.
std::vector<ShapeGlyph> run(std::string_view line, bool rtl = false, const AttrsList& attrs = AttrsList(Attrs{}),
                            Shaping shaping = Shaping::Advanced, FontSystem& sys = common_fonts()) {
  std::vector<ShapeGlyph> glyphs;
  // Shapes the whole line as one run, from byte 0 to its end.
  shape_run(shaping, glyphs, sys, line, attrs, 0, line.size(), rtl);
  return glyphs;
}

TEST(ShapeRun, TabShapesAsBlankWithItsOwnCluster) {
  const auto tab = run("a\tb");
  const auto space = run("a b");
  ASSERT_EQ(tab.size(), 3U);
  // The tab takes the same glyph as a space, but keeps its own one-byte cluster from 1 to 2.
  EXPECT_EQ(tab[1].glyph_id, space[1].glyph_id);
  EXPECT_EQ(tab[1].start, 1U);
  EXPECT_EQ(tab[1].end, 2U);
}

TEST(ShapeRun, ClusterEndsFollowTheLogicalOrder) {
  // Right to left: three single-glyph clusters at 0, 2, 4 come out as 4, 2, 0.
  const auto rtl = run("\u05D0\u05D1\u05D2", true);
  ASSERT_EQ(rtl.size(), 3U);
  EXPECT_EQ(rtl[0].start, 4U);
  EXPECT_EQ(rtl[0].end, 6U);
  EXPECT_EQ(rtl[1].start, 2U);
  EXPECT_EQ(rtl[1].end, 4U);
  EXPECT_EQ(rtl[2].start, 0U);
  EXPECT_EQ(rtl[2].end, 2U);
  // Left to right: both glyphs of a two-glyph cluster end where the next
  // cluster starts (Devanagari "ि" is drawn before its consonant).
  const auto deva = run("\u0915\u093F\u0916");  // कि ख
  ASSERT_GE(deva.size(), 3U);
  for (std::size_t i = 0; i + 1 < deva.size(); ++i) {
    // Only the glyphs of the first cluster, which starts at 0, are checked. Each must end at byte
    // 6, where "ख" begins, even when the vowel sign is drawn before the consonant. Each Devanagari
    // letter here is 3 bytes long.
    if (deva[i].start == 0) {
      EXPECT_EQ(deva[i].end, 6U);
    }
  }
  EXPECT_EQ(deva.back().start, 6U);
  EXPECT_EQ(deva.back().end, 9U);
}

TEST(ShapeRun, FallbackSplicesMissingClustersFromFurtherFonts) {
  // Fira Sans has no Hebrew: the Hebrew letters come from Noto Sans Hebrew,
  // the Latin ones stay Fira's, in order.
  FontSystem& sys = common_fonts();
  // Each Hebrew letter is 2 bytes in UTF-8, so the clusters start at 0, 1, 2, 4, 6 and 7.
  const auto glyphs = run("ab\u05D0\u05D1cd");
  ASSERT_EQ(glyphs.size(), 6U);
  std::vector<std::string> families;
  for (const auto& g : glyphs) {
    // Glyph 0 is a font's missing glyph, so a nonzero id shows that some font covered every
    // character.
    EXPECT_NE(g.glyph_id, 0);
    families.push_back(sys.db().face(g.font_id)->families.front().name);
  }
  EXPECT_EQ(families, (std::vector<std::string>{"Fira Sans", "Fira Sans", "Noto Sans Hebrew", "Noto Sans Hebrew",
                                                "Fira Sans", "Fira Sans"}));
  const std::vector<std::size_t> starts = {0, 1, 2, 4, 6, 7};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(glyphs[i].start, starts[i]);
}

TEST(ShapeRun, ClustersNoFontHasKeepTheFirstFontsGlyphZero) {
  FontSystem& sys = common_fonts();
  // U+4E00 is 3 bytes in UTF-8. It keeps glyph 0 from the first font tried, Fira Sans, which is
  // the sans-serif family set up by font_system.
  const auto glyphs = run("a\u4E00b");  // no CJK font in this system
  ASSERT_EQ(glyphs.size(), 3U);
  EXPECT_EQ(glyphs[1].glyph_id, 0);
  EXPECT_EQ(sys.db().face(glyphs[1].font_id)->families.front().name, "Fira Sans");
}

TEST(ShapeRun, ScriptsOfARunAreListedOnceWithoutLatinOrNeutrals) {
  FontSystem& sys = common_fonts();
  // Both Cyrillic and Greek appear twice, and the space belongs to no script; each script is
  // listed once, in the order it first appears.
  run("\u0416\u03A9 \u0436\u03C9");
  const auto& scripts = sys.shaping_scratch().run_scripts;
  EXPECT_EQ(scripts, (std::vector<Script>{Script::Cyrillic, Script::Greek}));
  // "é" counts as Latin, so this run lists no scripts. The scratch belongs to the shared system,
  // so it shows only the latest run.
  run("caf\u00E9 abc");
  EXPECT_TRUE(sys.shaping_scratch().run_scripts.empty());
}

TEST(ShapeRun, ShapePlansAreKeptFirstInFirstOut) {
  auto sys = font_system({kFiraSans});
  const FaceId id = (*sys->db().faces().begin()).id;
  auto plans = [&] { return sys->shaping_scratch().shape_plan_cache.size(); };
  // Seven distinct feature sets make seven plans; the first one built goes.
  for (int i = 0; i < 7; ++i) {
    Attrs a;
    // Each pass sets a different value for "kern", so every run asks for a new shape plan.
    a.font_features.set(FeatureTag::of("kern"), static_cast<std::uint32_t>(i));
    run("ab", false, AttrsList(a), Shaping::Advanced, *sys);
  }
  // Seven plans were built but only six are kept. The plan with value 0 was dropped, so the oldest
  // one left is the plan with value 1.
  EXPECT_EQ(plans(), 6U);
  const auto& first = sys->shaping_scratch().shape_plan_cache.front();
  EXPECT_EQ(first.face, id);
  ASSERT_EQ(first.features.size(), 1U);
  EXPECT_EQ(first.features[0].value, 1U);
}

TEST(ShapeRun, LetterSpacingFollowsTheAttributesAtEachGlyph) {
  AttrsList attrs{Attrs{}};
  Attrs spaced;
  spaced.letter_spacing_opt = LetterSpacing{0.1F};
  // The span covers bytes 2 and 3, which are "c" and "d", so only glyphs 2 and 3 should grow by
  // 0.1.
  attrs.add_span({2, 4}, spaced);
  const auto plain = run("abcdef");
  const auto glyphs = run("abcdef", false, attrs);
  ASSERT_EQ(glyphs.size(), 6U);
  for (std::size_t i = 0; i < 6; ++i) {
    const float extra = (i == 2 || i == 3) ? 0.1F : 0.0F;
    EXPECT_FLOAT_EQ(glyphs[i].x_advance, plain[i].x_advance + extra) << i;
  }
}

TEST(ShapeRun, SyntheticItalicOnlyWhereTheFontIsUpright) {
  Attrs italic;
  italic.style = Style::Italic;
  const auto glyphs = run("ab", false, AttrsList(italic));
  ASSERT_FALSE(glyphs.empty());
  // The only face is upright Fira Sans Regular, so asking for italic sets the synthetic-italic
  // flag; the plain run below leaves it unset.
  EXPECT_TRUE(glyphs[0].cache_key_flags.contains(CacheKeyFlags::FAKE_ITALIC));
  EXPECT_FALSE(run("ab")[0].cache_key_flags.contains(CacheKeyFlags::FAKE_ITALIC));
}

TEST(ShapeRun, BasicModeMapsCharactersAndTakesOneStandByFont) {
  // Fira Sans named: the Hebrew letter comes from the sans-serif stand-by
  // font (here Noto Sans Hebrew is configured as sans-serif).
  auto sys = font_system({kFiraSans, kNotoHebrew});
  // Replaces the "Fira Sans" sans-serif family that font_system sets up, so the stand-by font is
  // the Hebrew one.
  sys->db_mut().set_generic_family(FamilyKind::SansSerif, "Noto Sans Hebrew");
  Attrs fira;
  fira.family = Family::named("Fira Sans");
  const auto glyphs = run("a\u05D0", false, AttrsList(fira), Shaping::Basic, *sys);
  ASSERT_EQ(glyphs.size(), 2U);
  EXPECT_EQ(sys->db().face(glyphs[0].font_id)->families.front().name, "Fira Sans");
  EXPECT_EQ(sys->db().face(glyphs[1].font_id)->families.front().name, "Noto Sans Hebrew");
  EXPECT_NE(glyphs[1].glyph_id, 0);
  EXPECT_EQ(glyphs[1].start, 1U);
  // The 2-byte Hebrew letter keeps its byte range from 1 to 3 in basic mode too.
  EXPECT_EQ(glyphs[1].end, 3U);
  EXPECT_GT(glyphs[0].descent, 0.0F);
  EXPECT_EQ(glyphs[0].x_offset, 0.0F);
  // A generic family asked for: no stand-by font.
  Attrs serif;
  serif.family = Family::serif();
  // With a generic family asked for, no stand-by font is used, so the Hebrew letter keeps glyph 0.
  sys->db_mut().set_generic_family(FamilyKind::Serif, "Fira Sans");
  const auto generic = run("a\u05D0", false, AttrsList(serif), Shaping::Basic, *sys);
  ASSERT_EQ(generic.size(), 2U);
  EXPECT_EQ(generic[1].glyph_id, 0);
}

TEST(ShapeRun, AnEmptyFontDatabaseGivesNoGlyphsAndOneWarning) {
  auto sys = font_system({});
  std::vector<std::string> warnings;
  // A lambda without captures can be passed where a plain function is expected, so the vector is
  // reached through a static pointer instead of a capture.
  static std::vector<std::string>* sink_target = nullptr;
  sink_target = &warnings;
  platform::log::set_test_sink([](platform::log::Level level, std::string_view, std::string_view message) {
    if (level == platform::log::Level::Warn) sink_target->emplace_back(message);
  });
  EXPECT_TRUE(run("abc", false, AttrsList(Attrs{}), Shaping::Advanced, *sys).empty());
  EXPECT_TRUE(run("abc", false, AttrsList(Attrs{}), Shaping::Basic, *sys).empty());
  // The sink is removed before the count is checked, so later log lines cannot write into
  // `warnings` after this test ends. One warning comes from each mode.
  platform::log::set_test_sink(nullptr);
  EXPECT_EQ(warnings.size(), 2U);
}

TEST(ShapeRun, OneFaceAtTwoWeightsSharesNoPlan) {
  // Each weight of a face is its own HarfBuzz font and face: a shape plan
  // made for one must never run with the other (HarfBuzz would abort).
  auto sys = font_system({kFiraCode});
  const FaceInfo& face = *sys->db().faces().begin();
  const SharedFont regular = sys->get_font(face.id, Weight::NORMAL);
  const SharedFont bold = sys->get_font(face.id, Weight::BOLD);
  ASSERT_TRUE(regular && bold);
  const std::string line = "a->b";
  const AttrsList attrs{Attrs{}};
  // Regular and bold are shaped in turn, three times, so any shape plan reused across the two
  // weights of the face would be run.
  for (int round = 0; round < 3; ++round) {
    for (const SharedFont& font : {regular, bold}) {
      std::vector<ShapeGlyph> glyphs;
      std::vector<std::size_t> missing;
      shape_with_font(*sys, glyphs, *font, line, attrs, 0, line.size(), false, missing);
      EXPECT_FALSE(glyphs.empty());
    }
  }
}

}  // namespace
}  // namespace quillery
