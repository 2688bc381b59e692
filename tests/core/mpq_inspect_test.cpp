// Archive inspection over archives written by StormLib: the facts of a patch
// with a list file, the six display tables, models with skins, a delete
// marker and one file in two locales, against a golden JSON text.
#include <gtest/gtest.h>

#include <fstream>

#include "core/mpq/dbc.h"
#include "core/mpq/facts_json.h"
#include "core/mpq/inspect.h"
#include "core/mpq/needs.h"
#include "mpq_fixtures.h"
#include "mpq_writers.h"

namespace tarnwick::core::mpq {
namespace {

using namespace tarnwick::mpq_test;
namespace fs = std::filesystem;

// The golden JSON lives in the source tree, so TARNWICK_UPDATE_GOLDEN can rewrite it and the
// change can be read as text.
const fs::path GOLDEN = fs::path(TARNWICK_SOURCE_DIR) / "tests/fixtures/facts/inspected.json";

// Copies the characters byte for byte, with no terminator.
Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Makes one text_row call per (id, text) pair; fields sets the row width, so a test can build a
// table of the wrong width, as the 27-field case does.
Bytes text_table(std::uint32_t fields, std::uint32_t column, std::vector<std::pair<std::uint32_t, std::string>> rows) {
  DbcWriter w{fields};
  for (const auto& [id, text] : rows) w.text_row(id, column, text);
  return w.bytes();
}

// The patch: every table, a wolf model with its skin, an unloadable and a
// damaged model, a deleted model, a file in two locales. StormLib writes the
// list file with every name.
std::vector<MpqFixtureFile> patch_files() {
  DbcWriter displays{16};
  // Row 7 points at model 1 and names WolfSkin and WolfSkinGrey as texture texts; both rows count
  // toward the two display rows expected below.
  displays.rows.push_back({7, 1, 0, 0, 0, 0, displays.text("WolfSkin"), 0, displays.text("WolfSkinGrey"), 0, 0, 0, 0, 0, 0, 0});
  displays.rows.push_back(std::vector<std::uint32_t>(16, 0));
  displays.rows.back()[0] = 8;  // no textures: kept
  DbcWriter items{25};
  // Row 3 fills the model, its texture, an icon and one component text; every other field stays
  // zero.
  std::vector<std::uint32_t> item(25, 0);
  item[0] = 3;
  item[1] = items.text("Helm_Plate_D_01.mdx");
  item[3] = items.text("HelmTex");
  item[5] = items.text("INV_Helm_01");
  item[18] = items.text("Chest_Plate");
  items.rows.push_back(item);
  items.rows.push_back(std::vector<std::uint32_t>(25, 0));
  items.rows.back()[0] = 4;  // all texts empty: left out

  ModelWriter wolf;
  wolf.skins = 1;
  // Of the three texture entries, the expected needs name only WolfSkin.blp.
  wolf.sequences = {{0, 0, 0, 0}, {5, 1, 0x20, 0}};
  wolf.textures = {{0, "Creature\\Wolf\\WolfSkin.blp"}, {0, "Creature\\Wolf\\Unused.blp"}, {2, "Body"}};
  wolf.lookups = {0};
  ModelWriter broken;
  // A skin count of 300 is what the expected problem text "claims 300 skins" reports.
  broken.skins = 300;

  // Sixteen entries; the two X.toc entries share a name and differ only in locale 0x407. Door.m2
  // goes in as a delete marker with no data, and two tables are compressed, one with zlib and one
  // with bzip2, so both decompression paths get read.
  return {
      {"DBFilesClient\\CreatureModelData.dbc",
       text_table(28, 2, {{1, "Creature\\Wolf\\Wolf.mdx"}, {2, "Spells\\Fire.mdl"}, {3, ""}}), FILE_COMPRESS,
       COMPRESS_ZLIB},
      {"DBFilesClient\\CreatureDisplayInfo.dbc", displays.bytes(), 0, 0},
      {"DBFilesClient\\CreatureDisplayInfoExtra.dbc", text_table(21, 20, {{5, "HumanBaked.blp"}}), 0, 0},
      {"DBFilesClient\\ItemDisplayInfo.dbc", items.bytes(), FILE_COMPRESS, COMPRESS_BZIP2},
      {"DBFilesClient\\GameObjectDisplayInfo.dbc", text_table(19, 1, {{1, "World\\Door.mdx"}}), 0, 0},
      {"DBFilesClient\\SpellVisualEffectName.dbc", text_table(7, 2, {{9, "Spells\\Fire.mdl"}, {10, ""}}), 0, 0},
      {"Creature\\Wolf\\Wolf.m2", wolf.bytes(), FILE_COMPRESS, COMPRESS_ZLIB},
      {"Creature\\Wolf\\Wolf00.skin", skin_bytes({{1, 0}}), 0, 0},
      {"Creature\\Wolf\\WolfSkin.blp", sample_bytes(3000, 1), FILE_COMPRESS, COMPRESS_ZLIB},
      {"Creature\\Wolf\\WolfSkinGrey.blp", sample_bytes(100, 2), 0, 0},
      {"Spells\\Fire.m2", text_bytes("MD21 and more"), 0, 0},
      {"Item\\Broken.m2", broken.bytes(), 0, 0},
      {"World\\Door.m2", {}, FILE_DELETE_MARKER, 0},
      {"Sound\\Music.ogg", sample_bytes(50, 3), 0, 0},
      {"Interface\\AddOns\\X\\X.toc", text_bytes("## Title: X\n"), 0, 0, 0},
      {"Interface\\AddOns\\X\\X.toc", text_bytes("## Title: X (de)\n"), 0, 0, 0x407},
  };
}

class Inspection : public ::testing::Test {
 protected:
  // Writes with StormLib, then opens with the reader under test, so every read crosses two
  // implementations.
  MpqArchive open(const std::vector<MpqFixtureFile>& files, const std::string& name = "patch-4.MPQ") {
    EXPECT_EQ(write_mpq(dir / name, files), std::nullopt);
    auto opened = open_mpq(dir / name);
    // EXPECT rather than ASSERT because this helper returns a value; the error text is built only
    // when the open failed.
    EXPECT_TRUE(opened) << (opened ? "" : core_error_display(opened.error()));
    return std::move(*opened);
  }
  // Each test gets a fresh folder that is removed afterwards.
  TempDir dir;
};

TEST_F(Inspection, PatchInspectsToTheGoldenFacts) {
  MpqArchive archive = open(patch_files());
  int reads = 0;
  // ArchiveAccess calls the lambda on every read, so reads counts how many file reads inspection
  // made.
  const Facts facts = inspect_archive(ArchiveAccess(archive, [&] { ++reads; }));
  const std::string json = facts_to_json(facts);
  // When the variable is set, the golden file is rewritten from this run before the comparison, so
  // the test then passes by construction.
  if (std::getenv("TARNWICK_UPDATE_GOLDEN")) {
    std::ofstream(GOLDEN, std::ios::binary) << json << '\n';
  }
  std::ifstream in(GOLDEN, std::ios::binary);
  std::string golden((std::istreambuf_iterator<char>(in)), {});
  // The writer above appends a newline; dropping it makes the comparison exact.
  if (!golden.empty() && golden.back() == '\n') golden.pop_back();
  EXPECT_EQ(json, golden);
  // The JSON must read back into equal facts, so the golden text carries everything Facts holds.
  EXPECT_EQ(facts_from_json(json).value(), facts);

  // The points the golden text holds, spelled out.
  const auto print = [](std::string_view name) { return hash_mpq_name(name); };
  // Sixteen entries, minus one for the shared X.toc name, plus StormLib's own list file, make 16.
  EXPECT_EQ(facts.files.size(), 16u);  // the two locales of X.toc are one file
  // The delete marker still counts as a held file of kind models, with its deleted flag set.
  EXPECT_EQ(facts.files.at(print("World\\Door.m2")), (File{FileKind::models, true}));
  EXPECT_EQ(facts.names.at(print("World\\Door.m2")), "World\\Door.m2");  // from its table row
  // The lookup goes by print, and the print folds case, so the lower-case spelling finds the file.
  EXPECT_EQ(facts.files.at(print("sound\\music.ogg")).kind, FileKind::sounds);
  EXPECT_EQ(facts.names.size(), facts.files.size() - 1);  // StormLib lists every name but its own
  // Row 3, whose text is empty, is left out.
  EXPECT_EQ(facts.tables.creature_model_data.size(), 2u);
  EXPECT_EQ(facts.tables.creature_display_info.size(), 2u);
  EXPECT_EQ(facts.tables.item_display_info.size(), 1u);
  // Row 10, whose text is empty, is left out.
  EXPECT_EQ(facts.tables.spell_visual_effect_name, (TextRows{{9, "Spells\\Fire.mdl"}}));
  // The expected needs come from a set, so they are listed in print order.
  std::set<Print> wolf_needs{print("Creature\\Wolf\\Wolf00.skin"), print("Creature\\Wolf\\Wolf0000-00.anim"),
                             print("Creature\\Wolf\\WolfSkin.blp")};
  EXPECT_EQ(facts.models.at(print("Creature\\Wolf\\Wolf.m2")),
            Model(ModelNeeds{std::vector<Print>(wolf_needs.begin(), wolf_needs.end())}));
  EXPECT_EQ(facts.models.at(print("Spells\\Fire.m2")), Model(ModelUnloadable{"MD21"}));
  EXPECT_FALSE(facts.models.contains(print("World\\Door.m2")));
  EXPECT_EQ(facts.problems, (std::vector<std::string>{"Item\\Broken.m2: claims 300 skins"}));
  // Prints stay empty because patch-4 is not a stock archive; only slimming fills them.
  EXPECT_TRUE(facts.prints.empty());
  // One read each: the list file, six tables, the wolf's header, sequences,
  // textures, header region, lookups, skin header, batches, emitters, ribbons
  // and its one used texture name, and the headers of the other two models.
  EXPECT_EQ(reads, 1 + 6 + 10 + 2);
}

// An archive written byte by byte, so that its list file is ours.
MpqArchive raw_archive(const std::vector<std::pair<std::string, Bytes>>& files, std::uint32_t list_flags = 0) {
  // The raw builder lets the list file carry any bytes and flags, which StormLib would not write.
  RawArchive raw;
  // 32 slots: a power of two, as add's probing mask needs, and room for every file these tests
  // add.
  raw.hash_count = 32;
  for (const auto& [name, bytes] : files) {
    // Only the list file takes list_flags, so a test can make it unreadable while the tables stay
    // plain.
    const std::uint32_t extra = name == "(listfile)" ? list_flags : 0;
    raw.add(name, bytes, static_cast<std::uint32_t>(bytes.size()), FILE_EXISTS | FILE_SINGLE_UNIT | extra);
  }
  // The name given here shows up in error texts, as "raw.mpq" does in the damage test.
  auto archive = open_mpq_bytes("raw.mpq", raw.bytes());
  EXPECT_TRUE(archive);
  return std::move(*archive);
}

TEST(InspectionNames, ListedAndExtraNamesNameOnlyHeldFiles) {
  // The list mixes separators: a semicolon, spaces, CRLF line ends, a blank line, one name in two
  // cases, a name not held and a name with a 0xFF byte.
  MpqArchive archive = raw_archive({
      {"(listfile)", text_bytes("Creature\\Wolf\\WolfSkin.blp;  Sound\\Music.OGG \r\n\r\nsound\\music.ogg\n"
                                "Not\\Held.blp\nbad\xff.blp\n")},
      {"Creature\\Wolf\\WolfSkin.blp", Bytes(10, 1)},
      {"Creature\\Wolf\\WolfSkinGrey.blp", Bytes(10, 2)},
      {"Sound\\Music.ogg", Bytes(10, 3)},
  });
  const Facts plain = inspect_archive(archive);
  const auto print = [](std::string_view name) { return hash_mpq_name(name); };
  // Three files plus the list file.
  EXPECT_EQ(plain.files.size(), 4u);
  // Only two names: the music's two spellings share one print, and listed names that aren't held
  // are dropped.
  EXPECT_EQ(plain.names.size(), 2u);
  EXPECT_EQ(plain.names.at(print("sound\\music.ogg")), "Sound\\Music.OGG");  // capitals sort first
  EXPECT_EQ(plain.files.at(print("sound\\music.ogg")).kind, FileKind::sounds);
  EXPECT_FALSE(plain.names.contains(print("Not\\Held.blp")));
  // Named by no one, WolfSkinGrey is held but unnamed, and its kind falls back to other.
  EXPECT_FALSE(plain.names.contains(print("Creature\\Wolf\\WolfSkinGrey.blp")));
  EXPECT_EQ(plain.files.at(print("Creature\\Wolf\\WolfSkinGrey.blp")).kind, FileKind::other);

  const std::vector<std::string> extra = {"Creature\\Wolf\\WolfSkinGrey.blp", "Not\\There.blp",
                                          "CREATURE\\WOLF\\WOLFSKIN.BLP"};
  // Extra names go through the same filter: Not\\There.blp is dropped, WolfSkinGrey gains a name,
  // and the upper-case WolfSkin spelling takes the place of the listed one.
  const Facts named = inspect_archive(archive, extra);
  EXPECT_EQ(named.files.size(), plain.files.size());
  // Only one more name, because the third extra name replaces an existing entry instead of adding
  // one.
  EXPECT_EQ(named.names.size(), plain.names.size() + 1);
  EXPECT_EQ(named.names.at(print(extra[0])), extra[0]);
  // Once named, the file's kind follows its extension.
  EXPECT_EQ(named.files.at(print(extra[0])).kind, FileKind::textures);
  EXPECT_EQ(named.names.at(print(extra[2])), extra[2]);
}

TEST(InspectionNames, DamageBecomesProblemsAndReadsAreCounted) {
  // The list file is stored with FILE_IMPLODE, which the reader rejects, and the model table has
  // 27 fields where 28 are expected.
  MpqArchive archive = raw_archive(
      {
          {"(listfile)", Bytes(200, 4)},
          {"DBFilesClient\\CreatureModelData.dbc", text_table(27, 2, {{1, "a.mdx"}})},
          {"DBFilesClient\\GameObjectDisplayInfo.dbc", text_table(19, 1, {{1, "World\\Door.mdx"}})},
      },
      FILE_IMPLODE);
  int reads = 0;
  const Facts facts = inspect_archive(ArchiveAccess(archive, [&] { ++reads; }));
  // The list file and the two tables present are each read once; the tables this archive lacks are
  // not read.
  EXPECT_EQ(reads, 3);  // failed reads count too
  EXPECT_EQ(facts.problems,
            (std::vector<std::string>{
                "(listfile): can't be read: raw.mpq: (listfile): is stored in a way the reader doesn't support",
                "DBFilesClient\\CreatureModelData.dbc has 27 fields, not 28"}));
  // A table of the wrong width yields no rows, while the good table beside it is still read.
  EXPECT_TRUE(facts.tables.creature_model_data.empty());
  EXPECT_EQ(facts.tables.game_object_display_info.size(), 1u);
  EXPECT_TRUE(facts.names.empty());  // nothing listed; the door's model isn't held
}

TEST_F(Inspection, EmptyHashTableGivesEmptyFacts) {
  // A table size of 0 means add places no slot, and bytes writes a header with an empty hash
  // table.
  RawArchive raw;
  raw.hash_count = 0;
  auto archive = open_mpq_bytes("empty.mpq", raw.bytes());
  ASSERT_TRUE(archive);
  // An archive with no entries gives facts equal to default-built ones, not an error.
  EXPECT_EQ(inspect_archive(*archive), Facts{});
}

// Two slots for one table: the one a lookup by name finds first is a readable
// table; a later slot (another locale) is a delete marker. The facts describe
// the block a read by name gives.
TEST_F(Inspection, ANamedFileIsTheEntryTheLookupFinds) {
  // The model table's own name, so the reader treats this entry as that table.
  const std::string table(CREATURE_MODEL_DATA.name);
  RawArchive raw;
  raw.hash_count = 64;
  // If the name's home slot were 63, the second add would wrap to slot 0 and come before the first
  // in table order; the check keeps lookup order and table order apart.
  ASSERT_NE(hash_index(table) & 63, 63u);  // the second slot follows the first in table order
  const Bytes rows = text_table(28, 2, {{1, "a.mdx"}});
  raw.add(table, rows, static_cast<std::uint32_t>(rows.size()), FILE_EXISTS | FILE_SINGLE_UNIT);
  // The delete marker goes in second, under locale 0x407, so the probe places it after the
  // readable slot.
  raw.add(table, {}, 0, FILE_EXISTS | FILE_DELETE_MARKER, 0x407);
  auto archive = open_mpq_bytes("two.mpq", raw.bytes());
  ASSERT_TRUE(archive);
  const Facts facts = inspect_archive(*archive);
  // The rows come from the first slot's block; a reader that took the marker would have no rows
  // here.
  EXPECT_EQ(facts.tables.creature_model_data, (TextRows{{1, "a.mdx"}}));
  // Deleted is false because the entry described is the readable one; with no list file the table
  // stays unnamed, so its kind is other.
  EXPECT_EQ(facts.files.at(hash_mpq_name(table)), (File{FileKind::other, false}));
  EXPECT_TRUE(facts.problems.empty());
}

// The same for a model's skin: the skin the lookup finds is read, so only the
// textures its batches use are needed.
TEST_F(Inspection, ASkinIsTheEntryTheLookupFinds) {
  const std::string model = "Creature\\Foo\\Foo.m2", skin = "Creature\\Foo\\Foo00.skin";
  ModelWriter w;
  w.skins = 1;
  w.textures = {{0, "A.blp"}, {0, "B.blp"}};
  w.lookups = {0};
  RawArchive raw;
  raw.hash_count = 64;
  // Same guard as in the table test: the skin's marker slot must follow its readable slot.
  ASSERT_NE(hash_index(skin) & 63, 63u);
  // The list names only the model, so inspection finds the model by name and the skin through it.
  const Bytes list = text_bytes(model + "\n");
  const Bytes bytes = w.bytes();
  // The skin has one batch; of the two textures, only A.blp appears in the expected needs.
  const Bytes skin_data = skin_bytes({{1, 0}});
  raw.add("(listfile)", list, static_cast<std::uint32_t>(list.size()), FILE_EXISTS | FILE_SINGLE_UNIT);
  raw.add(model, bytes, static_cast<std::uint32_t>(bytes.size()), FILE_EXISTS | FILE_SINGLE_UNIT);
  raw.add(skin, skin_data, static_cast<std::uint32_t>(skin_data.size()), FILE_EXISTS | FILE_SINGLE_UNIT);
  raw.add(skin, {}, 0, FILE_EXISTS | FILE_DELETE_MARKER, 0x407);
  auto archive = open_mpq_bytes("skin.mpq", raw.bytes());
  ASSERT_TRUE(archive);
  const Facts facts = inspect_archive(*archive);
  // The expected set holds the skin and A.blp, the outcome of reading the readable skin slot.
  std::set<Print> needs{hash_mpq_name(skin), hash_mpq_name("A.blp")};
  EXPECT_EQ(facts.models.at(hash_mpq_name(model)), Model(ModelNeeds{std::vector<Print>(needs.begin(), needs.end())}));
}

TEST(ClassifyFile, ByTheExtensionOfTheBaseName) {
  // The extension is taken from the base name only and compared without case: dir.blp\\file and
  // dir.blp/ stay other because the dot sits in a folder part, and a name ending in a dot has an
  // empty extension.
  const std::pair<std::string_view, FileKind> cases[] = {
      {"DBFilesClient\\Spell.dbc", FileKind::tables}, {"a\\b.M2", FileKind::models},
      {"x.mdx", FileKind::models},                    {"x.skin", FileKind::models},
      {"x.anim", FileKind::models},                   {"x.bone", FileKind::models},
      {"Tex\\A.BLP", FileKind::textures},             {"s.OGG", FileKind::sounds},
      {"s.wav", FileKind::sounds},                    {"s.mp3", FileKind::sounds},
      {"i.lua", FileKind::interface},                 {"i.xml", FileKind::interface},
      {"i.toc", FileKind::interface},                 {"w.adt", FileKind::world},
      {"w.wmo", FileKind::world},                     {"w.wdt", FileKind::world},
      {"w.wdl", FileKind::world},                     {"noext", FileKind::other},
      {"ends.", FileKind::other},                     {"dir.blp\\file", FileKind::other},
      {"dir.blp/", FileKind::other},                  {"x.txt", FileKind::other},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(classify_file(name), kind) << name;
}

TEST(SlimStockFacts, OnlyArchivesTheGameShips) {
  Facts facts;
  facts.tables.creature_model_data[1] = "a.mdx";
  facts.tables.creature_display_info[2] = CreatureDisplay{1, {"x", "", ""}};
  facts.tables.item_display_info[3] = ItemDisplay{{"m", ""}, {}, {}, {}};
  facts.tables.creature_display_info_extra[4] = "baked";
  facts.tables.game_object_display_info[5] = "door.mdx";
  facts.tables.spell_visual_effect_name[6] = "fire.mdx";
  facts.models[hash_mpq_name("a.m2")] = ModelNeeds{};
  facts.names[hash_mpq_name("a.m2")] = "a.m2";
  facts.problems = {"p"};

  // patch-4 is not a stock archive, so its facts come back unchanged.
  EXPECT_EQ(slim_stock_facts("Data\\patch-4.MPQ", facts, Locale::enUS), facts);
  // patch.MPQ is stock, so every display table except creature model data becomes prints, and its
  // models are dropped.
  const Facts slim = slim_stock_facts("Data\\patch.MPQ", facts, Locale::enUS);
  EXPECT_EQ(slim.tables.creature_model_data, facts.tables.creature_model_data);
  EXPECT_TRUE(slim.tables.creature_display_info.empty() && slim.tables.item_display_info.empty() &&
              slim.tables.creature_display_info_extra.empty() && slim.tables.game_object_display_info.empty() &&
              slim.tables.spell_visual_effect_name.empty());
  EXPECT_TRUE(slim.models.empty());
  EXPECT_EQ(slim.names, facts.names);
  EXPECT_EQ(slim.problems, facts.problems);
  // Each dropped row is replaced by a print: row_print for the displays with several texts, the
  // name hash for rows with a single text.
  EXPECT_EQ(slim.prints.creature_display_info.at(2), row_print(facts.tables.creature_display_info.at(2)));
  EXPECT_EQ(slim.prints.item_display_info.at(3), row_print(facts.tables.item_display_info.at(3)));
  EXPECT_EQ(slim.prints.creature_display_info_extra.at(4), hash_mpq_name("baked"));
  EXPECT_EQ(slim.prints.game_object_display_info.at(5), hash_mpq_name("door.mdx"));
  EXPECT_EQ(slim.prints.spell_visual_effect_name.at(6), hash_mpq_name("fire.mdx"));
  // Slimming is idempotent: slimmed facts pass through unchanged.
  EXPECT_EQ(slim_stock_facts("Data\\patch.MPQ", slim, Locale::enUS), slim);
}

TEST(NotInReleaseError, NamesTheFileAsTheReleaseLists) {
  // Maps an unpacked path to the path the release lists.
  const std::map<std::string, std::string> names = {{"unpacked/Data/patch-5.MPQ", "Data/patch-5.MPQ"}};
  const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
  // A mapped path gives the listed name; an unmapped one is reported as given, with the
  // NotInRelease kind.
  EXPECT_EQ(not_in_release_error(names, "unpacked/Data/patch-5.MPQ", missing).text, "Data/patch-5.MPQ");
  EXPECT_EQ(not_in_release_error(names, "other.MPQ", missing).text, "other.MPQ");
  EXPECT_EQ(not_in_release_error(names, "other.MPQ", missing).kind, ErrorKind::NotInRelease);
}

}  // namespace
}  // namespace tarnwick::core::mpq
