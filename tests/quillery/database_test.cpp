/*
 * Tests CSS-style face matching, the face Database and the font folder walk. Most tests build
 * FaceInfo records by hand with face and pass them to css_font_match through pick, which turns the
 * returned pointer back into an index. Others load real font files and a font collection from the
 * shared test paths and check the descriptions read from them. The last test lays out a temporary
 * tree with symlinks and checks which folders and font files walk_font_roots reports, and in what
 * order.
 */
#include "quillery/font/database.h"

#include <gtest/gtest.h>

#include "quillery/font/scan.h"
#include "quillery/font/sfnt.h"
#include "support.h"

namespace quillery {
namespace {

using namespace test;

// The face points at a path that does not exist, so only its description fields matter; the
// PostScript name joins family and weight, for example F700.
FaceInfo face(std::uint16_t weight, Style style = Style::Normal, Stretch stretch = Stretch::Normal,
              const char* family = "F") {
  FaceInfo f;
  f.source = SourceFile{"/nonexistent"};
  f.families = {{family}};
  f.post_script_name = std::string(family) + std::to_string(weight);
  f.weight = Weight{weight};
  f.style = style;
  f.stretch = stretch;
  return f;
}

// Index of the face CSS matching picks, or -1.
int pick(const std::vector<FaceInfo>& faces, std::uint16_t weight, Style style = Style::Normal,
         Stretch stretch = Stretch::Normal) {
  // css_font_match takes pointers, and subtracting faces.data() recovers the position, which works
  // because every pointer comes from this same vector.
  std::vector<const FaceInfo*> ptrs;
  for (const auto& f : faces) ptrs.push_back(&f);
  const FaceInfo* chosen = css_font_match(ptrs, Weight{weight}, stretch, style);
  return chosen ? static_cast<int>(chosen - faces.data()) : -1;
}

// Each row gives the weights present and the one wanted; the comments name the CSS rule for that
// weight range.
TEST(CssFontMatch, WeightRules) {
  struct Case {
    std::vector<std::uint16_t> present;
    std::uint16_t wanted;
    std::uint16_t expected;
  };
  const std::vector<Case> cases = {
      {{300, 400, 700}, 400, 400},        // exact
      {{300, 500, 700}, 400, 500},        // 400: 500 first
      {{300, 600, 700}, 400, 300},        // 400: then lighter, descending
      {{600, 700}, 400, 600},             // 400: then heavier than 500, ascending
      {{300, 400, 700}, 500, 400},        // 500: lighter first, descending
      {{450, 480, 700}, 420, 450},        // between 400 and 500: up to 500 ascending
      {{350, 700}, 450, 350},             // ... then lighter
      {{100, 200, 700}, 300, 200},        // below 400: lighter first, descending
      {{400, 700}, 300, 400},             // ... then heavier, ascending
      {{300, 500, 900}, 600, 900},        // above 500: heavier first, ascending
      {{300, 500}, 800, 500},             // ... then lighter, descending
      {{100, 900}, 500, 100},             // 500 with nothing in 500..: lighter beats heavier
  };
  // Each row gets a fresh set of faces in family F with normal style and stretch, so only weight
  // can decide.
  for (const auto& c : cases) {
    std::vector<FaceInfo> faces;
    for (auto w : c.present) faces.push_back(face(w));
    const int i = pick(faces, c.wanted);
    ASSERT_GE(i, 0);
    EXPECT_EQ(faces[static_cast<std::size_t>(i)].weight.value, c.expected) << "wanted " << c.wanted;
  }
}

// Five faces, each differing from face 3 in one or two properties, show which property the matcher
// weighs first.
TEST(CssFontMatch, StretchThenStyleThenWeight) {
  // Stretch decides before style, style before weight.
  const std::vector<FaceInfo> faces = {
      face(400, Style::Normal, Stretch::Condensed),  // 0
      face(700, Style::Italic, Stretch::Normal),     // 1
      face(400, Style::Oblique, Stretch::Normal),    // 2
      face(400, Style::Normal, Stretch::Normal),     // 3
      face(400, Style::Normal, Stretch::Expanded),   // 4
  };
  // Face 1 is the only italic face, so an italic request takes it even though its 700 weight is
  // further from 400 than face 2's.
  EXPECT_EQ(pick(faces, 400, Style::Italic), 1) << "italic beats a nearer weight";
  EXPECT_EQ(pick(faces, 400, Style::Oblique), 2);
  EXPECT_EQ(pick(faces, 400, Style::Normal), 3);
  EXPECT_EQ(pick(faces, 400, Style::Normal, Stretch::Condensed), 0);
  // Narrower requests look narrower first, wider ones wider first.
  EXPECT_EQ(pick(faces, 400, Style::Normal, Stretch::SemiCondensed), 0);
  // No face is narrower than UltraCondensed, so the search turns wider and face 0, the nearest, is
  // chosen.
  EXPECT_EQ(pick(faces, 400, Style::Normal, Stretch::UltraCondensed), 0);
  // SemiExpanded looks wider first and finds face 4 before any normal-width face.
  EXPECT_EQ(pick(faces, 400, Style::Normal, Stretch::SemiExpanded), 4);

  // Italic falls to oblique, then normal; oblique to italic; normal to oblique.
  EXPECT_EQ(pick({face(400, Style::Oblique), face(400, Style::Normal)}, 400, Style::Italic), 0);
  EXPECT_EQ(pick({face(400, Style::Normal), face(400, Style::Italic)}, 400, Style::Oblique), 1);
  EXPECT_EQ(pick({face(400, Style::Italic), face(400, Style::Oblique)}, 400, Style::Normal), 1);
  // An empty candidate list makes css_font_match return null, which pick reports as -1.
  EXPECT_EQ(pick({}, 400), -1);
}

// Family names are compared case-sensitively, and a generic family resolves only once
// set_generic_family maps it to a named family.
TEST(Database, QueryMatchesFamilyNamesExactly) {
  Database db;
  db.push_face_info(face(400, Style::Normal, Stretch::Normal, "Fira Sans"));
  const FaceId bold = db.push_face_info(face(700, Style::Normal, Stretch::Normal, "Fira Sans"));
  // Both faces share the family, so weight picks the 700 face.
  EXPECT_EQ(db.query(Family::named("Fira Sans"), Weight::BOLD, Stretch::Normal, Style::Normal), bold);
  EXPECT_FALSE(db.query(Family::named("fira sans"), Weight::BOLD, Stretch::Normal, Style::Normal));
  EXPECT_FALSE(db.query(Family::named("Nope"), Weight::BOLD, Stretch::Normal, Style::Normal));
  db.set_generic_family(FamilyKind::SansSerif, "Fira Sans");
  EXPECT_EQ(db.query(Family::sans_serif(), Weight::BOLD, Stretch::Normal, Style::Normal), bold);
}

// An id holds a slot index and a generation: removing a face frees its slot, the next push reuses
// it, and the old id still finds nothing.
TEST(Database, RemovedFacesLeaveStaleIds) {
  Database db;
  const FaceId a = db.push_face_info(face(400));
  const FaceId b = db.push_face_info(face(700));
  EXPECT_TRUE(db.remove_face(a));
  EXPECT_EQ(db.face(a), nullptr);
  EXPECT_FALSE(db.remove_face(a));
  const FaceId c = db.push_face_info(face(300));
  EXPECT_EQ(c.index, a.index);
  EXPECT_NE(c, a) << "a reused slot has a new generation";
  EXPECT_EQ(db.face(a), nullptr);
  EXPECT_NE(db.face(b), nullptr);
  // len counts live faces only: three pushed with one removed leaves two.
  EXPECT_EQ(db.len(), 2U);
}

// Three files are loaded from the shared test font paths, and the checks by position below rely on
// faces coming back in load order.
TEST(Database, ReadsFaceDescriptionsFromFontFiles) {
  Database db;
  db.load_font_file(kFiraRegular);
  db.load_font_file(kFiraBold);
  db.load_font_file(kCinzelBold);
  std::vector<const FaceInfo*> faces;
  for (const auto& f : db.faces()) faces.push_back(&f);
  ASSERT_EQ(faces.size(), 3U);
  EXPECT_EQ(faces[0]->families.front().name, "Fira Sans");
  EXPECT_EQ(faces[0]->post_script_name, "FiraSans-Regular");
  EXPECT_EQ(faces[0]->weight, Weight::NORMAL);
  EXPECT_EQ(faces[1]->weight, Weight::BOLD);
  EXPECT_EQ(faces[2]->families.front().name, "Cinzel");
  EXPECT_EQ(faces[2]->weight, Weight::BOLD);
  for (const auto* f : faces) {
    EXPECT_EQ(f->style, Style::Normal);
    EXPECT_EQ(f->stretch, Stretch::Normal);
    EXPECT_FALSE(f->monospaced);
    EXPECT_EQ(f->index, 0U);
    EXPECT_TRUE(std::holds_alternative<SourceFile>(f->source));
  }
}

// A collection file yields one face per member, each with its member index counting up from 0.
TEST(Database, ReadsEveryFaceOfACollection) {
  const auto bytes = read_bytes(kNotoCjk);
  ASSERT_FALSE(bytes.empty()) << "fonts-noto-cjk is a test dependency";
  const std::uint32_t n = sfnt::face_count(bytes);
  EXPECT_GT(n, 1U);
  Database db;
  db.load_font_data(FontData::from_vector(bytes));
  EXPECT_EQ(db.len(), n);
  std::uint32_t expected_index = 0;
  for (const auto& f : db.faces()) {
    EXPECT_EQ(f.index, expected_index++);
    EXPECT_TRUE(f.families.front().name.starts_with("Noto Sans ")) << f.families.front().name;
  }
  // Offsets of the faces' table directories differ; index n is out of range.
  EXPECT_NE(sfnt::table_offset(bytes, 0), sfnt::table_offset(bytes, 1));
  EXPECT_FALSE(sfnt::table_offset(bytes, n));
}

// Data without a font signature, and a collection whose count runs past the buffer, each return no
// ids and add no faces.
TEST(Database, BytesThatAreNoFontAddNothing) {
  Database db;
  EXPECT_TRUE(db.load_font_data(FontData::from_vector({'n', 'o', 'p', 'e', 0, 0, 0, 0})).empty());
  // A collection header that claims more fonts than it holds.
  EXPECT_TRUE(db.load_font_data(FontData::from_vector({'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}))
                  .empty());
  EXPECT_EQ(db.len(), 0U);
}

// The tree holds a missing root, an upper-case extension, a double extension, a non-font file, a
// link to another folder, a link looping back to root and a file link to a.TTF.
TEST(WalkFontRoots, FollowsLinksOnceAndSkipsMissingRoots) {
  TempDir dir;
  fs::create_directories(dir / "root/sub");
  fs::create_directories(dir / "elsewhere");
  fs::copy_file(kFiraRegular, dir / "root/a.TTF");
  fs::copy_file(kCinzelBold, dir / "root/sub/b.otf.ttf");
  fs::copy_file(kFiraBold, dir / "elsewhere/c.ttf");
  write_bytes(dir / "root/readme.txt", {'x'});
  fs::create_directory_symlink(dir / "elsewhere", dir / "root/link");
  fs::create_directory_symlink(dir / "root", dir / "root/sub/loop");
  fs::create_symlink(dir / "root/a.TTF", dir / "root/sub/same.ttf");

  // root/sub is given as a root and is also reached through root. The expected lists show each
  // folder and file once and in sorted order, the linked folder under root, and no loop, duplicate
  // file link, text file or missing root.
  const FontScan scan = walk_font_roots({dir / "missing", dir / "root", dir / "root/sub"});
  EXPECT_EQ(scan.folders, (std::vector<fs::path>{dir / "root", dir / "root/link", dir / "root/sub"}));
  EXPECT_EQ(scan.files, (std::vector<fs::path>{dir / "root/a.TTF", dir / "root/link/c.ttf", dir / "root/sub/b.otf.ttf"}));
}

}  // namespace
}  // namespace quillery
