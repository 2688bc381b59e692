/*
 * Builds font systems from hand-made face records and checks the generic family names, the
 * monospace and fallback lists set up at construction, the order in which faces are ranked for a
 * request, and how rankings are cached and dropped. The helpers fill in a FaceInfo, push it into a
 * Database and wrap that in a FontSystem with the en-US locale. A ranking is then read back as the
 * PostScript names of its faces, in rank order. Log lines are caught with LogCapture so the tests
 * can check what the ranking code traced.
 */
#include "quillery/font/system.h"

#include <gtest/gtest.h>

#include "support.h"

namespace quillery {
namespace {

using namespace test;

FaceInfo face(const char* family, const char* ps, std::uint16_t weight, Style style = Style::Normal,
              bool mono = false) {
  FaceInfo f;
  f.source = SourceFile{"/nonexistent"};
  // An empty family string leaves `families` empty instead of holding one blank name.
  if (*family) f.families = {{family}};
  f.post_script_name = ps;
  f.weight = Weight{weight};
  f.style = style;
  f.monospaced = mono;
  return f;
}

FontSystem make(Database db) {
  FontSystem::Options o;
  o.locale = "en-US";
  return FontSystem(std::move(db), o);
}

Attrs attrs(Family family, std::uint16_t weight = 400, Style style = Style::Normal) {
  Attrs a;
  a.family = family;
  a.weight = Weight{weight};
  a.style = style;
  return a;
}

// Turns a shared ranking into the PostScript names of its faces, in rank order, so a whole ranking
// can be compared in one EXPECT_EQ.
std::vector<std::string> ranked(const FontSystem& fs, const FaceMatches& m) {
  std::vector<std::string> out;
  for (const auto& x : *m) out.push_back(fs.db().face(x.face_id)->post_script_name);
  return out;
}

TEST(FontSystem, ConstructionSetsGenericsMonospaceIdsAndFallbackLists) {
  Database db;
  db.push_face_info(face("Mono", "Mono-Regular", 400, Style::Normal, true));
  db.push_face_info(face("Sans", "Sans-Regular", 400));
  db.push_face_info(face("Emo", "SomeEmojiMono", 400, Style::Normal, true));
  FontSystem fs = make(std::move(db));
  EXPECT_EQ(fs.locale(), "en-US");
  // None of the five generic names is a family in this database, so these are the names FontSystem
  // assigns on its own.
  EXPECT_EQ(fs.db().family_name(Family::monospace()), "Noto Sans Mono");
  EXPECT_EQ(fs.db().family_name(Family::sans_serif()), "Open Sans");
  EXPECT_EQ(fs.db().family_name(Family::serif()), "DejaVu Serif");
  EXPECT_EQ(fs.db().family_name(Family::cursive()), "Comic Sans MS");
  EXPECT_EQ(fs.db().family_name(Family::fantasy()), "Impact");
  // The "Emo" face is monospaced but is left out because its PostScript name contains "Emoji";
  // only "Mono-Regular" remains.
  ASSERT_EQ(fs.monospace_face_ids().size(), 1U) << "monospaced faces named Emoji are left out";
  EXPECT_EQ(fs.db().face(fs.monospace_face_ids()[0])->post_script_name, "Mono-Regular");
  // The common fallback names are the first five entries of the fallback list, starting with "Noto
  // Sans".
  EXPECT_EQ(fs.fallback_lists().common_range, (std::pair<std::size_t, std::size_t>{0, 5}));
  EXPECT_EQ(fs.fallback_lists().common().front(), "Noto Sans");
  EXPECT_TRUE(fs.fallback_lists().excluded().empty());

  // A monospaced face added later isn't in the list.
  fs.db_mut().push_face_info(face("Mono2", "Mono2-Regular", 400, Style::Normal, true));
  // The monospace list is filled at construction only, so a face pushed later through db_mut does
  // not appear in it.
  EXPECT_EQ(fs.monospace_face_ids().size(), 1U);
}

TEST(FontSystem, RankingOrder) {
  struct Case {
    const char* name;
    std::vector<FaceInfo> faces;
    Attrs request;
    std::vector<std::string> expected;
  };
  // Ranking is by distance from the requested weight, 400 unless given. In the second case
  // A-Regular is 0 away, B-Light 100 and A-Bold 300, which gives that order. A family name must
  // match exactly, case included, before its default face is moved to the front.
  const std::vector<Case> cases = {
      {"empty database", {}, attrs(Family::sans_serif()), {}},
      {"unknown family: all faces by distance, none promoted",
       {face("A", "A-Bold", 700), face("B", "B-Light", 300), face("A", "A-Regular", 400)},
       attrs(Family::named("Nope")),
       {"A-Regular", "B-Light", "A-Bold"}},
      {"default face of the family goes first",
       {face("A", "A-Regular", 400), face("B", "B-Bold", 700)},
       attrs(Family::named("B")),
       {"B-Bold", "A-Regular"}},
      {"a family differing only in case finds no default face",
       {face("A", "A-Regular", 400), face("B", "B-Bold", 700)},
       attrs(Family::named("b")),
       {"A-Regular", "B-Bold"}},
      {"Emoji in the PostScript name ranks first, lower case doesn't count",
       {face("A", "A-Regular", 400), face("E", "NotoColorEmoji", 900), face("e", "noto-emoji", 400)},
       attrs(Family::named("Nope")),
       {"NotoColorEmoji", "A-Regular", "noto-emoji"}},
      {"... except behind the default face",
       {face("A", "A-Bold", 700), face("E", "NotoColorEmoji", 400)},
       attrs(Family::named("A")),
       {"A-Bold", "NotoColorEmoji"}},
      {"italic asked: oblique before normal",
       {face("A", "A-Normal", 400), face("A", "A-Oblique", 400, Style::Oblique)},
       attrs(Family::named("Nope"), 400, Style::Italic),
       {"A-Oblique", "A-Normal"}},
      {"equal distance: the lighter face first",
       {face("A", "A-500", 500), face("A", "A-300", 300)},
       attrs(Family::named("Nope")),
       {"A-300", "A-500"}},
  };
  // Each case gets a fresh database and font system, so no cached ranking carries over from one
  // case to the next.
  for (const auto& c : cases) {
    Database db;
    for (const auto& f : c.faces) db.push_face_info(f);
    FontSystem fs = make(std::move(db));
    EXPECT_EQ(ranked(fs, fs.get_font_matches(c.request)), c.expected) << c.name;
  }
}

TEST(FontSystem, RankingsAreCachedClearedAt256AndForgottenOnChanges) {
  LogCapture log;
  Database db;
  db.push_face_info(face("A", "A-Regular", 400));
  FontSystem fs = make(std::move(db));

  // The first request for family A is cached; asking again returns the same shared list.
  const FaceMatches empty_first = fs.get_font_matches(attrs(Family::named("A")));
  EXPECT_EQ(fs.get_font_matches(attrs(Family::named("A"))), empty_first) << "the same shared list";

  // Weights 1 to 255 add 255 new entries to the one cached at weight 400, which makes 256.
  for (std::uint16_t w = 1; w < 256; ++w) fs.get_font_matches(attrs(Family::named("A"), w));
  EXPECT_EQ(fs.font_matches_cache_len(), 256U);
  // Earlier trace lines are thrown away, so only the lines from the next request are searched.
  log.take();
  // A new request when 256 entries are cached empties the cache first and then stores this
  // ranking, which leaves 1.
  fs.get_font_matches(attrs(Family::named("A"), 1000));
  EXPECT_EQ(fs.font_matches_cache_len(), 1U);
  const auto trace = log.messages("quillery::font::system");
  EXPECT_NE(std::find(trace.begin(), trace.end(), "clear font mache cache"), trace.end());

  // A change through db_mut ranks again, now with the new face; a list
  // handed out earlier stays as it was.
  const FaceMatches before = fs.get_font_matches(attrs(Family::named("B")));
  // Rankings are counted from 1 after the clear. "before" makes 2, the change made through db_mut
  // forgets both, and "after" is then the only entry, which gives the 1 checked below.
  fs.db_mut().push_face_info(face("B", "B-Regular", 400));
  const FaceMatches after = fs.get_font_matches(attrs(Family::named("B")));
  // A list handed out earlier is shared and is not changed when the database changes, so it still
  // holds only A-Regular.
  EXPECT_EQ(ranked(fs, before), (std::vector<std::string>{"A-Regular"}));
  EXPECT_EQ(ranked(fs, after), (std::vector<std::string>{"B-Regular", "A-Regular"}));
  EXPECT_EQ(fs.font_matches_cache_len(), 1U);
}

TEST(FontSystem, RankingLogsTheRequestInItsDebugForm) {
  LogCapture log;
  FontSystem fs = make(Database{});
  fs.get_font_matches(attrs(Family::named("Fira Sans"), 700));
  const auto lines = log.messages("quillery::font::system");
  ASSERT_FALSE(lines.empty());
  // The log line prints the whole request field by field, beginning with `color_opt` and the
  // family name.
  EXPECT_TRUE(lines.back().starts_with("font matches for Attrs { color_opt: None, family: Name(\"Fira Sans\")"))
      << lines.back();
  EXPECT_NE(lines.back().find("weight: 700"), std::string::npos);
}

}  // namespace
}  // namespace quillery
