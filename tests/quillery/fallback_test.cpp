/*
 * Tests how a FallbackIter chooses fonts, stage by stage. First comes the default match for the
 * requested family, then per-script families chosen by locale, then a fixed common list, and last
 * every face in ranking order. Each stage that finds nothing logs under quillery::font::fallback.
 * Most tests build a FontSystem over one scanned system database and pin its generic families, so
 * the expected PostScript names are stable. The tests also cover the cache of script family lists
 * and how a locale is read from the POSIX language variables.
 */
#include "quillery/font/fallback.h"

#include <gtest/gtest.h>

#include "quillery/font/locale.h"
#include "support.h"

namespace quillery {
namespace {

using namespace test;

// The installed fonts (Noto, DejaVu, Inter ... from the test dependencies)
// plus the project's Fira Sans, scanned once.
const Database& system_fonts() {
  // The scan runs once, in a function-local static. Because make takes its Database by value, each
  // call passes a copy and the shared scan stays untouched.
  static const Database db = [] {
    Database d;
    d.load_system_fonts();
    d.load_font_file(kFiraRegular);
    d.load_font_file(kFiraBold);
    return d;
  }();
  return db;
}

FontSystem make(Database db, std::string locale, PlatformFallback fallback = linux_fallback()) {
  FontSystem::Options o;
  o.locale = std::move(locale);
  o.fallback = fallback;
  FontSystem fs(std::move(db), o);
  // Pins sans-serif to Noto Sans and monospace to DejaVu Sans Mono; the expected font lists below
  // depend on these choices.
  fs.db_mut().set_generic_family(FamilyKind::SansSerif, "Noto Sans");
  fs.db_mut().set_generic_family(FamilyKind::Monospace, "DejaVu Sans Mono");
  return fs;
}

Attrs attrs(Family family, std::uint16_t weight = 400) {
  Attrs a;
  a.family = family;
  a.weight = Weight{weight};
  return a;
}

// The fonts a walk yields, as PostScript names, up to `n` of them.
std::vector<std::string> walk(FontSystem& fs, const Attrs& a, std::vector<Script> scripts, std::size_t n) {
  // Pulls fonts until n are collected or next() returns null at the walk's end. Each font is
  // turned back into a PostScript name through the database.
  FallbackIter it = prepare_fallback(fs, fs.get_font_matches(a), a.family, scripts, "", a.weight, a);
  std::vector<std::string> out;
  while (out.size() < n) {
    const SharedFont f = it.next();
    if (!f) break;
    out.push_back(fs.db().face(f->id())->post_script_name);
  }
  return out;
}

TEST(Fallback, WalksByScript) {
  struct Case {
    const char* name;
    std::vector<Script> scripts;
    std::vector<std::string> expected;
  };
  // The common stage's order, which follows the family and script stages in every case below.
  const std::vector<std::string> common = {"NotoSans-Regular", "NotoColorEmoji", "NotoSansSymbols-Regular",
                                           "NotoSansSymbols2-Regular", "DejaVuSans"};
  auto then_common = [&](std::vector<std::string> v) {
    v.insert(v.end(), common.begin(), common.end());
    return v;
  };
  const std::vector<Case> cases = {
      {"Latin: the family, then the common list", {}, then_common({"FiraSans-Regular"})},
      {"Arabic", {Script::Arabic}, then_common({"FiraSans-Regular", "NotoSansArabic-Regular", "NotoNaskhArabic-Regular"})},
      {"Devanagari", {Script::Devanagari}, then_common({"FiraSans-Regular", "NotoSansDevanagari-Regular"})},
      {"Greek has no script family", {Script::Greek}, then_common({"FiraSans-Regular"})},
  };
  for (const auto& c : cases) {
    FontSystem fs = make(system_fonts(), "en-US");
    const auto a = attrs(Family::named("Fira Sans"));
    EXPECT_EQ(walk(fs, a, c.scripts, c.expected.size()), c.expected) << c.name;
  }
}

// The locale decides which CJK variant serves Han: zh-Hant maps to TC, and both zh-CN and en-US
// fall to SC. The face chosen is the normal-weight one.
TEST(Fallback, HanFollowsTheLocale) {
  struct Case {
    const char* locale;
    const char* family;
  };
  for (const auto& c : std::vector<Case>{{"zh-TW", "Noto Sans CJK TC"},
                                         {"zh-HK", "Noto Sans CJK HK"},
                                         {"zh-Hant", "Noto Sans CJK TC"},
                                         {"ja", "Noto Sans CJK JP"},
                                         {"ja-JP", "Noto Sans CJK JP"},
                                         {"ko-KR", "Noto Sans CJK KR"},
                                         {"zh-CN", "Noto Sans CJK SC"},
                                         {"en-US", "Noto Sans CJK SC"}}) {
    FontSystem fs = make(system_fonts(), c.locale);
    const auto a = attrs(Family::named("Fira Sans"));
    FallbackIter it = prepare_fallback(fs, fs.get_font_matches(a), a.family, {{Script::Han}}, "", a.weight, a);
    ASSERT_TRUE(it.next());  // Fira Sans
    const SharedFont han = it.next();
    ASSERT_TRUE(han);
    EXPECT_TRUE(fs.db().face(han->id())->has_family(c.family)) << c.locale;
    EXPECT_EQ(fs.db().face(han->id())->weight, Weight::NORMAL);
  }

  // Japanese text: the script stage tries the Japanese family for Hiragana
  // and again for Han before the common list.
  FontSystem fs = make(system_fonts(), "ja");
  const auto a = attrs(Family::named("Fira Sans"));
  // Hiragana and Han both name the Japanese family, so the same face is yielded twice; the walk
  // does not drop repeats.
  const auto fonts = walk(fs, a, {Script::Hiragana, Script::Han}, 4);
  EXPECT_EQ(fonts, (std::vector<std::string>{"FiraSans-Regular", "NotoSansCJKjp-Regular", "NotoSansCJKjp-Regular",
                                             "NotoSans-Regular"}));
}

TEST(Fallback, TheWalkKeepsItsScriptsWhenTheCallersListChanges) {
  // Han alone, and Han after more scripts than the walk keeps inline.
  std::vector<Script> long_list(16, Script::Greek);
  long_list.push_back(Script::Han);
  for (const auto& original : {std::vector<Script>{Script::Han}, long_list}) {
    FontSystem fs = make(system_fonts(), "ja");
    const auto a = attrs(Family::named("Fira Sans"));
    std::vector<Script> scripts = original;
    FallbackIter it = prepare_fallback(fs, fs.get_font_matches(a), a.family, scripts, "", a.weight, a);
    // The caller reuses its list for the next run before walking this one.
    scripts.assign(64, Script::Greek);
    ASSERT_TRUE(it.next());  // Fira Sans
    const SharedFont han = it.next();
    ASSERT_TRUE(han);
    EXPECT_EQ(fs.db().face(han->id())->post_script_name, "NotoSansCJKjp-Regular") << original.size();
    EXPECT_EQ(std::vector<Script>(it.scripts().begin(), it.scripts().end()), original);
  }
}

TEST(Fallback, GenericFamilyAndCommonListCanYieldTheSameFont) {
  FontSystem fs = make(system_fonts(), "en-US");
  const auto a = attrs(Family::sans_serif());
  FallbackIter it = prepare_fallback(fs, fs.get_font_matches(a), a.family, {}, "", a.weight, a);
  const SharedFont first = it.next();
  const SharedFont second = it.next();
  ASSERT_TRUE(first);
  // Noto Sans is the generic sans-serif and also the first common family, so next() yields the
  // same font twice in a row.
  EXPECT_EQ(first, second) << "Noto Sans from the default stage, then as the first common family";
}

TEST(Fallback, StaticFacesNeedTheExactWeightVariableOnesTheirRange) {
  Database db;
  db.load_font_file(kFiraRegular);
  db.load_font_file(kFiraBold);
  db.load_font_file(kInterVariable);
  FontSystem fs = make(std::move(db), "en-US");
  fs.db_mut().set_generic_family(FamilyKind::SansSerif, "Fira Sans");

  LogCapture log;
  // The Fira faces are static and none has weight 600. So the default stage misses, all five
  // common families are absent, and the last stage lists every face.
  const auto fonts = walk(fs, attrs(Family::sans_serif(), 600), {}, 10);
  // No Fira face has 600; every common family is missing; the last stage
  // gives every face in ranking order.
  EXPECT_EQ(fonts, (std::vector<std::string>{"FiraSans-Bold", "FiraSans-Regular", "Inter"}));
  const auto lines = log.messages("quillery::font::fallback");
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[0], "No default font match for SansSerif at weight 600");
  EXPECT_EQ(lines[1], "failed to find family 'Noto Sans'");
  EXPECT_EQ(lines[5], "failed to find family 'DejaVu Sans'");

  // The variable face serves 600 from its axis in the default stage.
  log.take();
  // Inter's weight axis covers 600, so the default stage serves it and logs nothing.
  EXPECT_EQ(walk(fs, attrs(Family::named("Inter"), 600), {}, 1), (std::vector<std::string>{"Inter"}));
  EXPECT_TRUE(log.messages("quillery::font::fallback").empty());
}

// After the exact bold match come monospaced faces ordered by distance from 700. Equal distances
// go lighter weight first, as the loop's check enforces.
TEST(Fallback, MonospaceTakesMonospacedFacesNearestWeightFirst) {
  FontSystem fs = make(system_fonts(), "en-US");
  const auto a = attrs(Family::monospace(), 700);
  FallbackIter it = prepare_fallback(fs, fs.get_font_matches(a), a.family, {}, "", a.weight, a);
  const SharedFont first = it.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(fs.db().face(first->id())->post_script_name, "DejaVuSansMono-Bold");
  int last_distance = 0, last_weight = 0;
  for (int i = 0; i < 8; ++i) {
    const SharedFont f = it.next();
    ASSERT_TRUE(f);
    const FaceInfo* face = fs.db().face(f->id());
    EXPECT_TRUE(face->monospaced) << face->post_script_name;
    const int distance = std::abs(face->weight.value - 700);
    EXPECT_TRUE(distance > last_distance || (distance == last_distance && face->weight.value >= last_weight))
        << face->post_script_name;
    last_distance = distance;
    last_weight = face->weight.value;
  }
}

// With an empty database every stage fails in turn. The walk then reports ended, and further
// next() calls stay null.
TEST(Fallback, EmptyMatchesEndTheWalkWithItsMessages) {
  LogCapture log;
  FontSystem fs = make(Database{}, "en-US");
  const auto a = attrs(Family::named("Fira Sans"));
  FallbackIter it = prepare_fallback(fs, fs.get_font_matches(a), a.family, {{Script::Devanagari}}, "", a.weight, a);
  EXPECT_FALSE(it.next());
  EXPECT_TRUE(it.ended());
  EXPECT_FALSE(it.next());
  const auto lines = log.messages("quillery::font::fallback");
  EXPECT_EQ(lines, (std::vector<std::string>{"No default font match for Name(\"Fira Sans\") at weight 400",
                                             "failed to find family 'Noto Sans Devanagari' for script Devanagari and "
                                             "locale 'en-US'",
                                             "failed to find family 'Noto Sans'",
                                             "failed to find family 'Noto Color Emoji'",
                                             "failed to find family 'Noto Sans Symbols'",
                                             "failed to find family 'Noto Sans Symbols2'",
                                             "failed to find family 'DejaVu Sans'"}));
}

// Kept global so the replacement lambda below can count calls without capturing anything.
int g_script_asks = 0;

// prepare_fallback runs twice for Devanagari, yet the platform is asked only once. The list is
// cached in fs.fallback_lists(), keyed by the script's code, and holds the family names as ranges.
TEST(Fallback, ScriptListsAreAskedOncePerScript) {
  PlatformFallback counting = linux_fallback();
  counting.script_families = [](Script s, std::string_view locale) {
    ++g_script_asks;
    return linux_fallback().script_families(s, locale);
  };
  FontSystem fs = make(Database{}, "en-US", counting);
  const auto a = attrs(Family::named("Fira Sans"));
  for (int i = 0; i < 2; ++i)
    prepare_fallback(fs, fs.get_font_matches(a), a.family, {{Script::Devanagari}}, "", a.weight, a);
  EXPECT_EQ(g_script_asks, 1);
  const auto& lists = fs.fallback_lists();
  const auto range = lists.script_ranges.at(Script::Devanagari.code);
  EXPECT_EQ(lists.range(range).front(), "Noto Sans Devanagari");
}

// LANGUAGE takes its first entry and wins over LANG, but an empty LANGUAGE is skipped. The codeset
// and any @modifier are cut, and "_" becomes "-". C, POSIX and C.UTF-8 give no locale, even when a
// later variable names one.
TEST(Locale, FromTheLanguageVariables) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{{"LANG", "zh_TW.UTF-8"}}, "zh-TW"},
      {{{"LANGUAGE", "fr:en"}, {"LANG", "de_DE.UTF-8"}}, "fr"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "pt_BR"}}, "pt-BR"},
      {{{"LC_MESSAGES", "ca_ES@valencia"}, {"LANG", "en_US.UTF-8"}}, "ca-ES"},
      {{{"LANG", "C"}}, std::nullopt},
      {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, std::nullopt},
      {{{"LANG", "C.UTF-8"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Stands in for the environment: returns the case's value for a variable name, or nullptr when
    // it is unset.
    const auto got = user_locale_from([&](const char* name) -> const char* {
      for (const auto& [k, v] : c.env)
        if (std::string_view(k) == name) return v;
      return nullptr;
    });
    EXPECT_EQ(got, c.expected) << (c.env.empty() ? "(none)" : c.env.front().second);
  }
}

}  // namespace
}  // namespace quillery
