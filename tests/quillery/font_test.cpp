/*
 * Tests FontSystem::get_font and build_font. The cache holds one Font per face and weight. Faces
 * from the same file or collection share one mapped data block. Failures are remembered per face
 * and weight, with two warnings on the first failure and silence afterwards. Variable faces get
 * normalised weight coordinates, and an unreadable path or a bad collection header yields no font
 * without blocking.
 */
#include "quillery/font/font.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "quillery/font/system.h"
#include "support.h"

namespace quillery {
namespace {

using namespace test;

FontSystem make(Database db) {
  FontSystem::Options o;
  o.locale = "en-US";
  return FontSystem(std::move(db), o);
}

// Expects exactly one face ID. On an empty list it returns a default FaceId so the test can go on
// and report its own failures.
FaceId only(const std::vector<FaceId>& ids) {
  EXPECT_EQ(ids.size(), 1U);
  return ids.empty() ? FaceId{} : ids.front();
}

// get_font caches by face and weight. A static face still gets a separate Font, with its own
// raster key, for each weight asked, while all of them share the file's data.
TEST(GetFont, OneFontPerFaceAndWeight) {
  Database db;
  const FaceId id = only(db.load_font_file(kFiraRegular));
  FontSystem fs = make(std::move(db));
  const SharedFont a = fs.get_font(id, Weight::NORMAL);
  ASSERT_TRUE(a);
  EXPECT_EQ(fs.get_font(id, Weight::NORMAL), a) << "cached";
  const SharedFont b = fs.get_font(id, Weight::BOLD);
  ASSERT_TRUE(b);
  EXPECT_NE(a, b) << "a face without fvar still gets one Font per weight";
  EXPECT_NE(a->raster_key(), b->raster_key());
  EXPECT_EQ(a->data(), b->data()) << "one mapping for the file";
  EXPECT_TRUE(a->variation_coords().empty());
  EXPECT_EQ(a->id(), id);
  EXPECT_EQ(a->table_offset(), 0U);
  EXPECT_FALSE(a->slanted());
  // The face now carries its mapped bytes.
  EXPECT_TRUE(std::holds_alternative<SourceSharedFile>(fs.db().face(id)->source));

  const FontMetrics& m = a->metrics();
  EXPECT_EQ(m.units_per_em, 1000);
  EXPECT_GT(m.ascent, 0.0F);
  EXPECT_LT(m.descent, 0.0F);
  EXPECT_GT(m.glyph_count, 100);
  EXPECT_TRUE(m.underline_thickness.has_value());
  EXPECT_TRUE(m.x_height.has_value());
}

// Coordinates are 2.14 fixed point, where 16384 stands for 1.0. 400 is the axis default (0), 900
// its maximum and 100 its minimum, and 1000 clamps to the maximum. 650 lies halfway from 400 to
// 900: (650 - 400) / 500 × 16384 = 8192.
TEST(GetFont, VariableWeightIsNormalised) {
  Database db;
  const FaceId id = only(db.load_font_file(kInterVariable));
  FontSystem fs = make(std::move(db));
  struct Case {
    std::uint16_t weight;
    int coord;
  };
  for (const auto& c : std::vector<Case>{{400, 0}, {900, 16384}, {100, -16384}, {1000, 16384}, {650, 8192}}) {
    const SharedFont f = fs.get_font(id, Weight{c.weight});
    ASSERT_TRUE(f);
    ASSERT_EQ(f->variation_coords().size(), 1U);
    EXPECT_EQ(f->variation_coords()[0], c.coord) << "weight " << c.weight;
  }
  // The instance's metrics differ from the default's only where MVAR says so;
  // the shaping font carries the coordinates.
  const SharedFont bold = fs.get_font(id, Weight{900});
  unsigned n = 0;
  const int* coords = hb_font_get_var_coords_normalized(bold->hb_font(), &n);
  ASSERT_EQ(n, 1U);
  EXPECT_EQ(coords[0], 16384);
}

// Two faces of one collection share one data block but differ in face index. Each has its own
// non-zero table offset inside the file.
TEST(GetFont, CollectionFacesShareOneMapping) {
  Database db;
  db.load_font_file(kNotoCjk);
  std::vector<FaceId> ids;
  for (const auto& f : db.faces()) ids.push_back(f.id);
  ASSERT_GE(ids.size(), 2U);
  FontSystem fs = make(std::move(db));
  const SharedFont a = fs.get_font(ids[0], Weight::NORMAL);
  const SharedFont b = fs.get_font(ids[1], Weight::NORMAL);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->data(), b->data());
  EXPECT_EQ(a->face_index(), 0U);
  EXPECT_EQ(b->face_index(), 1U);
  EXPECT_NE(a->table_offset(), b->table_offset());
  EXPECT_NE(a->table_offset(), 0U);
}

TEST(GetFont, FailuresAreRememberedPerWeight) {
  TempDir dir;
  // Sets up three failures: a file deleted after scanning, face index 1 in single-font bytes, and
  // an ID pushed and then removed so it no longer resolves.
  fs::copy_file(kFiraRegular, dir / "gone.ttf");
  Database db;
  const FaceId gone = only(db.load_font_file(dir / "gone.ttf"));
  FaceInfo bad_index = *db.face(gone);
  bad_index.index = 1;
  bad_index.source = SourceBytes{FontData::from_vector(read_bytes(kFiraRegular))};
  bad_index.post_script_name = "BadIndex";
  const FaceId bad = db.push_face_info(bad_index);
  const FaceId stale = db.push_face_info(bad_index);
  db.remove_face(stale);
  FontSystem fs = make(std::move(db));
  fs::remove(dir / "gone.ttf");

  LogCapture log;
  auto warnings = [&] {
    std::vector<std::string> out;
    for (const auto& l : log.take())
      if (l.level == platform::log::Level::Warn) out.push_back(l.target + ": " + l.message);
    return out;
  };

  // The first failure warns twice: the load error from quillery::font naming the path, then the
  // system's summary.
  EXPECT_FALSE(fs.get_font(gone, Weight::NORMAL));
  const auto first = warnings();
  ASSERT_EQ(first.size(), 2U);
  EXPECT_TRUE(first[0].starts_with("quillery::font: ")) << first[0];
  EXPECT_NE(first[0].find("gone.ttf"), std::string::npos) << first[0];
  EXPECT_EQ(first[1], "quillery::font::system: failed to load font 'FiraSans-Regular'");

  // A second call for the same face and weight returns the stored failure without warning. A new
  // weight tries the load again and warns again.
  EXPECT_FALSE(fs.get_font(gone, Weight::NORMAL));
  EXPECT_TRUE(warnings().empty()) << "a remembered failure is silent";
  EXPECT_FALSE(fs.get_font(gone, Weight::BOLD));
  EXPECT_EQ(warnings().size(), 2U) << "another weight tries again";

  EXPECT_FALSE(fs.get_font(bad, Weight::NORMAL)) << "face index 1 of a single font";
  EXPECT_EQ(warnings(), (std::vector<std::string>{"quillery::font::system: failed to load font 'BadIndex'"}));

  EXPECT_FALSE(fs.get_font(stale, Weight::NORMAL));
  EXPECT_TRUE(warnings().empty()) << "a stale ID fails silently";
}

TEST(GetFont, AFontFileReplacedByAFifoIsNeverOpened) {
  TempDir dir;
  fs::copy_file(kFiraRegular, dir / "font.ttf");
  Database db;
  const FaceId id = only(db.load_font_file(dir / "font.ttf"));
  FontSystem fs = make(std::move(db));
  fs::remove(dir / "font.ttf");
  // Puts a FIFO where the font file was; get_font must return no font rather than block.
  ASSERT_EQ(::mkfifo((dir / "font.ttf").c_str(), 0600), 0);
  // Opening the FIFO for reading would wait for a writer forever.
  EXPECT_FALSE(fs.get_font(id, Weight::NORMAL));
}

TEST(Font, DamagedCollectionHeaderFails) {
  const auto fira = read_bytes(kFiraRegular);
  Database db;
  const FaceId id = only(db.load_font_data(FontData::from_vector(fira)));
  // One font, listed at an offset where no font starts.
  std::vector<std::uint8_t> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 0};
  ttc.insert(ttc.end(), fira.begin(), fira.end());
  FaceInfo f = *db.face(id);
  f.source = SourceBytes{FontData::from_vector(ttc)};
  // build_font must reject a collection whose only listed offset holds no font, and also a face
  // index past the font count.
  EXPECT_FALSE(build_font(db, db.push_face_info(f), Weight::NORMAL));
  f.index = 1;  // beyond the font count
  EXPECT_FALSE(build_font(db, db.push_face_info(f), Weight::NORMAL));
}

}  // namespace
}  // namespace quillery
