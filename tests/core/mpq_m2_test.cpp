// The model and skin reader over models and skins written here from the
// format's layout, inside archives that StormLib writes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/mpq/entry_index.h"
#include "core/mpq/m2.h"
#include "mpq_fixtures.h"
#include "mpq_writers.h"

namespace tarnwick::core::mpq {
namespace {

using namespace tarnwick::mpq_test;
using Bytes = std::vector<std::uint8_t>;

// Every read() stores the model under this name, and a different name is used to ask for a model
// the archive lacks.
const std::string MODEL = "Creature\\Foo\\Foo.m2";

class ModelTest : public ::testing::Test {
 protected:
  // Rewrites m.mpq with the extra files and the model (zlib-compressed), then reopens it and
  // rebuilds the index. It passes the model's own length as the declared size. Problems are
  // cleared, so afterwards they hold only this read's reports.
  ModelOutcome read(const Bytes& model, std::vector<MpqFixtureFile> others = {}) {
    others.push_back({MODEL, model, FILE_COMPRESS, COMPRESS_ZLIB});
    EXPECT_EQ(write_mpq(dir / "m.mpq", others), std::nullopt);
    auto opened = open_mpq(dir / "m.mpq");
    EXPECT_TRUE(opened);
    archive.emplace(std::move(*opened));
    index = build_entry_index(*archive);
    problems.clear();
    return read_model(*archive, index, MODEL, static_cast<std::uint32_t>(model.size()), problems);
  }
  // On any other outcome it returns an empty list, so the following comparison fails instead of
  // crashing.
  std::vector<Print> needs(const ModelOutcome& outcome) {
    const auto* n = std::get_if<ModelNeeds>(&outcome);
    EXPECT_NE(n, nullptr);
    return n ? n->prints : std::vector<Print>{};
  }
  std::string problem(const ModelOutcome& outcome) {
    const auto* p = std::get_if<ModelProblem>(&outcome);
    return p ? p->message : "(no problem)";
  }
  // Hashes through a set, so the list is sorted and without duplicates. Matching it against
  // needs() requires read_model's prints to come in that same order.
  static std::vector<Print> prints(std::initializer_list<std::string> names) {
    std::set<Print> set;
    for (const auto& n : names) set.insert(hash_mpq_name(n));
    return std::vector<Print>(set.begin(), set.end());
  }
  TempDir dir;
  std::optional<MpqArchive> archive;
  EntryIndex index;
  Problems problems;
};

TEST_F(ModelTest, HeaderOutcomes) {
  // Three, six and nine bytes are all too short for the header.
  EXPECT_EQ(problem(read(Bytes{'M', 'D', '2'})), "its header is cut short");
  EXPECT_EQ(problem(read(Bytes{'M', 'D', '2', '0', 8, 1})), "its header is cut short");
  EXPECT_EQ(problem(read(Bytes{'M', 'D', '2', '0', 8, 1, 0, 0, 0})), "its header is cut short");
  ModelWriter w;
  w.magic = "MD21";
  EXPECT_EQ(std::get<ModelUnloadable>(read(w.bytes())).reason, "MD21");
  w.magic = "MD\xFF\x30";
  // The 0xFF byte comes back as U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(std::get<ModelUnloadable>(read(w.bytes())).reason, "MD\xEF\xBF\xBD" "0");
  w.magic = "MD20";
  w.version = 263;
  EXPECT_EQ(std::get<ModelUnloadable>(read(w.bytes())).reason, "version 263");
  w.version = 264;
  w.skins = 257;
  EXPECT_EQ(problem(read(w.bytes())), "claims 257 skins");
  // A model the index lists but the archive can't give by that name.
  auto outcome = read(ModelWriter{}.bytes());
  problems.clear();
  auto missing = read_model(*archive, index, "Creature\\Bar\\Bar.m2", 400, problems);
  EXPECT_EQ(problem(missing), "can't be read: entity not found");
}

// No skin file is stored, so every type-0 texture with a name is needed. The missing skins produce
// no problem.
TEST_F(ModelTest, SkinsAnimationsAndTexturesWithoutSkinsInTheArchive) {
  ModelWriter w;
  w.skins = 2;
  w.sequences = {
      {60, 0, 0, 0},        // its own file
      {61, 0, 0x20, 0},     // kept in the model
      {62, 1, 0x10, 0},     // kept in the model
      {70, 3, 0x40, 4},     // alias to record 4
      {71, 4, 0, 0},        // the alias target, also its own file
      {80, 5, 0x40, 200},   // alias outside the sequences: keeps its own
      {90, 6, 0x40, 7},     // a loop 6 -> 7 -> 6 ... cut after 64 steps
      {91, 7, 0x40, 6},
  };
  w.textures = {{0, "Creature\\Foo\\Skin.blp"}, {2, "Creature\\Foo\\Hair.blp"}, {0, ""}, {0, "Creature\\Foo\\Eye.blp"}};
  const auto outcome = read(w.bytes());
  // Records 61 and 62 (flag 0x20) and 70 (alias to 71) get no file, and neither do Hair.blp (type
  // 2) and the nameless texture.
  EXPECT_EQ(needs(outcome), prints({"Creature\\Foo\\Foo00.skin", "Creature\\Foo\\Foo01.skin",
                                    "Creature\\Foo\\Foo0060-00.anim", "Creature\\Foo\\Foo0071-04.anim",
                                    "Creature\\Foo\\Foo0080-05.anim", "Creature\\Foo\\Foo0090-06.anim",
                                    "Creature\\Foo\\Foo0091-07.anim", "Creature\\Foo\\Skin.blp",
                                    "Creature\\Foo\\Eye.blp"}));
  EXPECT_TRUE(problems.empty());
}

TEST_F(ModelTest, WithSkinsOnlyUsedTexturesAreNeeded) {
  ModelWriter w;
  w.skins = 1;
  for (int i = 0; i < 8; ++i) w.textures.push_back({0, "T" + std::to_string(i) + ".blp"});
  w.lookups = {0, 1, 2};
  w.particles = {3};
  w.ribbons = {{4, 5}};
  // One batch reaching lookups 1 to 4; lookups 3 and 4 don't exist.
  const auto outcome = read(w.bytes(), {{"Creature\\Foo\\Foo00.skin", skin_bytes({{4, 1}}), 0, 0}});
  // Lookups 1 and 2 give T1 and T2, the emitter gives T3 and the ribbon gives T4 and T5. T0, T6
  // and T7 are never reached.
  EXPECT_EQ(needs(outcome), prints({"Creature\\Foo\\Foo00.skin", "T1.blp", "T2.blp", "T3.blp", "T4.blp", "T5.blp"}));
  EXPECT_TRUE(problems.empty());
}

// Each broken skin is reported and the read falls back to needing all textures rather than
// failing.
TEST_F(ModelTest, UsageMessagesKeepTheModelWithEveryTexture) {
  ModelWriter w;
  w.skins = 1;
  w.textures = {{0, "A.blp"}, {0, "B.blp"}};
  w.lookups = {0};
  const auto all = prints({"Creature\\Foo\\Foo00.skin", "A.blp", "B.blp"});
  EXPECT_EQ(needs(read(w.bytes(), {{"Creature\\Foo\\Foo00.skin", skin_bytes({{1, 0}}, "NIKS"), 0, 0}})), all);
  EXPECT_EQ(problems, (Problems{MODEL + ": Creature\\Foo\\Foo00.skin isn't a skin"}));

  Bytes short_skin = skin_bytes({});
  short_skin.resize(40);
  EXPECT_EQ(needs(read(w.bytes(), {{"Creature\\Foo\\Foo00.skin", short_skin, 0, 0}})), all);
  // The image is cut to 40 bytes, below the 48-byte skin header.
  EXPECT_EQ(problems, (Problems{MODEL + ": a skin's header is cut short"}));

  Bytes many = skin_bytes({{1, 0}});
  set32(many, 36, 65537);
  EXPECT_EQ(needs(read(w.bytes(), {{"Creature\\Foo\\Foo00.skin", many, 0, 0}})), all);
  EXPECT_EQ(problems, (Problems{MODEL + ": Creature\\Foo\\Foo00.skin claims 65537 batches"}));

  set32(many, 36, 3);
  // The stored skin holds 48 + 24 = 72 bytes, but three batches need 120.
  EXPECT_EQ(needs(read(w.bytes(), {{"Creature\\Foo\\Foo00.skin", many, 0, 0}})), all);
  EXPECT_EQ(problems, (Problems{MODEL + ": Creature\\Foo\\Foo00.skin claims 3 batches that don't fit in it"}));

  Bytes model = w.bytes();
  set32(model, 296, 4097);  // particle emitters
  EXPECT_EQ(needs(read(model, {{"Creature\\Foo\\Foo00.skin", skin_bytes({{1, 0}}), 0, 0}})), all);
  EXPECT_EQ(problems, (Problems{MODEL + ": claims 4097 particle emitters that don't fit in it"}));

  w.ribbons = {{0}};
  model = w.bytes();
  // The one-entry texture list takes the last 2 bytes, and the ribbon record sits 176 bytes before
  // it, with its count at +20.
  set32(model, model.size() - 2 - 176 + 20, 4097);  // the ribbon's texture count
  EXPECT_EQ(needs(read(model, {{"Creature\\Foo\\Foo00.skin", skin_bytes({{1, 0}}), 0, 0}})), all);
  EXPECT_EQ(problems, (Problems{MODEL + ": claims 4097 ribbon textures"}));
}

TEST_F(ModelTest, ArraysAreBoundedBeforeTheyAreRead) {
  ModelWriter w;
  // Flag 0x20 keeps these sequences in the model, so they need no animation files.
  w.sequences = std::vector<SequenceSpec>(10, SequenceSpec{1, 0, 0x20, 0});
  w.textures = {{0, "A.blp"}};
  Bytes model = w.bytes();
  set32(model, 28, 65537);
  EXPECT_EQ(problem(read(model)), "claims 65537 sequences that don't fit in it");

  // Ten sequences whose end lies one byte past the model.
  model = w.bytes();
  // Ten 64-byte records from this offset end one byte past the model.
  set32(model, 32, static_cast<std::uint32_t>(model.size() - 10 * 64 + 1));
  EXPECT_EQ(problem(read(model)), "claims 10 sequences that don't fit in it");

  model = w.bytes();
  set32(model, 80, 4097);
  EXPECT_EQ(problem(read(model)), "claims 4097 textures that don't fit in it");

  // A texture name that runs past the model.
  model = w.bytes();
  // Texture records follow the 304-byte header and ten 64-byte sequences. Offset +8 is the name
  // length, here set to the whole model size.
  const std::size_t texture_at = 304 + 10 * 64;
  set32(model, texture_at + 8, static_cast<std::uint32_t>(model.size()));
  EXPECT_EQ(problem(read(model)), "claims 1 texture names that don't fit in it");

  // The declared size is larger than the stored file: the reads come up short.
  model = w.bytes();
  auto outcome = read(model);
  problems.clear();
  // A declared size larger than the stored file still succeeds while every read stays within the
  // stored bytes.
  auto bigger = read_model(*archive, index, MODEL, static_cast<std::uint32_t>(model.size() + 2000), problems);
  EXPECT_TRUE(std::holds_alternative<ModelNeeds>(bigger));
  // The sequences now start past the stored end but within the declared size, so reading them
  // comes up short.
  set32(model, 32, static_cast<std::uint32_t>(model.size() + 100));
  outcome = read(model);
  problems.clear();
  auto cut = read_model(*archive, index, MODEL, static_cast<std::uint32_t>(model.size() + 2000), problems);
  EXPECT_EQ(problem(cut), "its sequences are cut short");
}

TEST(ModelNames, SkinAndAnimationNames) {
  EXPECT_EQ(skin_name("Foo.m2", 0), "Foo00.skin");
  // The index is padded to at least two digits, and the .m2 ending is dropped.
  EXPECT_EQ(skin_name("Foo.m2", 100), "Foo100.skin");
  EXPECT_EQ(animation_name("Foo.m2", 60, 0), "Foo0060-00.anim");
  // The id is padded to four digits and the variation to two, and longer values are kept whole.
  EXPECT_EQ(animation_name("Foo.m2", 12345, 123), "Foo12345-123.anim");
}

}  // namespace
}  // namespace tarnwick::core::mpq
