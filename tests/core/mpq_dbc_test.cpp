// The DBC table reader over tables written here from the format's layout.
#include <gtest/gtest.h>

#include "core/mpq/dbc.h"
#include "core/mpq/entry_index.h"
#include "mpq_fixtures.h"
#include "mpq_writers.h"

namespace tarnwick::core::mpq {
namespace {

using namespace tarnwick::mpq_test;
using Bytes = std::vector<std::uint8_t>;

// Tests parse_dbc on tables laid out byte by byte with put32 and DbcWriter, read_dbc_text's bounds
// on the string block, read_text_table over an archive written with write_mpq and indexed with
// build_entry_index, and build_entry_index itself over a hand-built hash and block table.
// parse_dbc gives an error with a reason, a success holding no table, or a table. read_text_table
// finds its file through the EntryIndex and adds problems to a shared Problems list rather than
// failing, returning an empty map for a table it can't use.
TEST(Dbc, ParseChecksTheHeader) {
  // The header is the four-byte magic then four 32-bit counts, 20 bytes in all; one record of 8
  // bytes means 20 + 8 = 28 bytes are expected, but only the 20 of the header are given.
  Bytes header{'W', 'D', 'B', 'C'};
  put32(header, 1);  // one record
  put32(header, 2);  // two fields
  put32(header, 8);  // of 8 bytes
  put32(header, 0);  // no strings
  const struct {
    Bytes bytes;
    std::uint32_t expected_fields;
    const char* reason;
  } cases[] = {
      {Bytes{'W', 'D', 'B'}, 2, "isn't a table"},
      {Bytes{'W', 'D', 'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "isn't a table"},
      {Bytes{'W', 'D', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "has no header"},
      {header, 2, "is 20 bytes, its header says 28"},
      {DbcWriter{27}.bytes(), 28, "has 27 fields, not 28"},
  };
  // Each case must be refused with exactly its reason text.
  for (const auto& c : cases) {
    auto parsed = parse_dbc(c.bytes, c.expected_fields);
    ASSERT_FALSE(parsed) << c.reason;
    EXPECT_EQ(parsed.error(), c.reason);
  }
  // A header whose sizes would wrap 32-bit arithmetic is measured in 64 bits.
  Bytes huge{'W', 'D', 'B', 'C'};
  // 0x40000000 records of 4 bytes make 2^32 = 4294967296 bytes; with the 20-byte header that is
  // 4294967316, which wraps to 20 in 32 bits and would wrongly pass.
  put32(huge, 0x40000000);
  put32(huge, 1);
  put32(huge, 4);
  put32(huge, 0);
  EXPECT_EQ(parse_dbc(huge, 1).error(), "is 20 bytes, its header says 4294967316");
  // A record size that is not four bytes a field: no table, no reason.
  Bytes odd = header;
  // Byte 12 is the record size; 6 bytes for two fields is not four a field.
  odd[12] = 6;
  // The length is made to agree with the header (20 + 1 * 6), so only the record size rule is in
  // play.
  odd.resize(20 + 6);
  auto none = parse_dbc(odd, 2);
  ASSERT_TRUE(none);
  // Success without a table: the caller gets neither a table nor an error to report.
  EXPECT_FALSE(none->has_value());
}

TEST(Dbc, TextsStayInsideTheStringBlock) {
  DbcWriter w{3};
  const auto hello = w.text("Hello");
  w.strings.insert(w.strings.end(), {'e', 'n', 'd'});  // no closing zero
  const auto end_size = static_cast<std::uint32_t>(w.strings.size());
  // Row 0 points at "Hello" and at offset 0; row 1 points at "end" and at the block's size; row 2
  // points one byte past the block.
  w.rows = {{1, hello, 0}, {2, end_size - 3, end_size}, {3, end_size + 1, 0}};
  const Bytes bytes = w.bytes();
  auto parsed = parse_dbc(bytes, 3);
  ASSERT_TRUE(parsed && parsed->has_value());
  const DbcTable& table = **parsed;
  // Counts only offsets that fall beyond the string block.
  std::uint32_t damaged = 0;
  EXPECT_EQ(read_dbc_text(table, 0, 1, damaged), "Hello");
  EXPECT_EQ(read_dbc_text(table, 0, 2, damaged), "");             // offset 0
  EXPECT_EQ(read_dbc_text(table, 1, 1, damaged), "end");          // runs to the block's end
  EXPECT_EQ(read_dbc_text(table, 1, 2, damaged), "");             // offset == block size
  EXPECT_EQ(damaged, 0u);
  EXPECT_EQ(read_dbc_text(table, 2, 1, damaged), "");             // one past
  EXPECT_EQ(damaged, 1u);
  EXPECT_EQ(read_dbc_text(table, 3, 1, damaged), "");             // no such row
  EXPECT_EQ(read_dbc_text(table, UINT64_MAX, 1, damaged), "");    // overflowing position
  // A missing row or a position that overflows gives an empty text but is not counted; the count
  // stays at the one bad offset.
  EXPECT_EQ(damaged, 1u);
}

// Each test writes one archive to its own temporary folder, opens it and builds its index once;
// the tests then add to the shared problems list.
class DisplayTable : public ::testing::Test {
 protected:
  // Writes the archive with the given files and opens it with its index.
  void open(const std::vector<MpqFixtureFile>& files) {
    ASSERT_EQ(write_mpq(dir / "t.mpq", files), std::nullopt);
    auto opened = open_mpq(dir / "t.mpq");
    ASSERT_TRUE(opened);
    // Held in an optional so the fixture can exist before the archive is opened; the index is
    // built over this held archive.
    archive.emplace(std::move(*opened));
    index = build_entry_index(*archive);
  }
  TempDir dir;
  std::optional<MpqArchive> archive;
  EntryIndex index;
  Problems problems;
};

TEST_F(DisplayTable, RowsByIdWithTheLaterRowKept) {
  DbcWriter w{28};
  w.text_row(5, 2, "Creature\\Wolf\\Wolf.mdx");
  w.text_row(9, 2, "Creature\\Bear\\Bear.mdx");
  w.text_row(10, 2, "");  // left out: no text
  // Id 5 again: the later row replaces the first text.
  w.text_row(5, 2, "Creature\\Wolf\\Wolf2.mdx");
  w.rows.push_back(std::vector<std::uint32_t>(28, 0));
  w.rows.back()[0] = 11;
  // Offset 9999 lies outside the string block, so row 11 is dropped and counted in the problem
  // below.
  w.rows.back()[2] = 9999;  // points outside the strings
  // Stored compressed, so the table is read through decompression.
  open({{std::string(CREATURE_MODEL_DATA.name), w.bytes(), FILE_COMPRESS, COMPRESS_ZLIB}});
  const auto rows = read_text_table(index, *archive, CREATURE_MODEL_DATA, problems);
  EXPECT_EQ(rows, (std::map<std::uint32_t, std::string>{{5, "Creature\\Wolf\\Wolf2.mdx"},
                                                        {9, "Creature\\Bear\\Bear.mdx"}}));
  // Row 10, dropped for its empty text, adds no problem; only the bad offset does.
  EXPECT_EQ(problems, (Problems{"DBFilesClient\\CreatureModelData.dbc: 1 names point outside its strings"}));
}

TEST_F(DisplayTable, DamagedOrMissingTablesGiveProblemsAndEmptyMaps) {
  DbcWriter wrong{27};
  wrong.text_row(1, 2, "x.mdx");
  // Five bytes are too few for the 20-byte header.
  open({{std::string(CREATURE_MODEL_DATA.name), wrong.bytes(), 0, 0},
        {std::string(GAME_OBJECT_DISPLAY_INFO.name), Bytes{'W', 'D', 'B', 'C', 1}, 0, 0},
        {std::string(SPELL_VISUAL_EFFECT_NAME.name), sample_bytes(300, 1), FILE_IMPLODE, 0}});
  EXPECT_TRUE(read_text_table(index, *archive, CREATURE_MODEL_DATA, problems).empty());
  EXPECT_TRUE(read_text_table(index, *archive, GAME_OBJECT_DISPLAY_INFO, problems).empty());
  EXPECT_TRUE(read_text_table(index, *archive, SPELL_VISUAL_EFFECT_NAME, problems).empty());
  // A table absent from the index gives an empty map and, as the three problems below show, no
  // problem.
  EXPECT_TRUE(read_text_table(index, *archive, CREATURE_DISPLAY_INFO_EXTRA, problems).empty());  // absent
  const std::string path = (dir / "t.mpq").string();
  EXPECT_EQ(problems, (Problems{
                          "DBFilesClient\\CreatureModelData.dbc has 27 fields, not 28",
                          "DBFilesClient\\GameObjectDisplayInfo.dbc has no header",
                          "DBFilesClient\\SpellVisualEffectName.dbc: can't be read: " + path +
                              ": DBFilesClient\\SpellVisualEffectName.dbc: is stored in a way the reader doesn't "
                              "support",
                      }));
}

TEST_F(DisplayTable, DeletedOrUnlistedTablesAreNotRead) {
  DbcWriter w{19};
  w.text_row(1, 1, "World\\Door.mdx");
  open({{std::string(GAME_OBJECT_DISPLAY_INFO.name), w.bytes(), 0, 0}});
  // Listed as deleted: never read.
  EntryIndex deleted = index;
  // Marking every entry deleted makes the table unreadable through this copy of the index.
  for (auto& [print, file] : deleted.entries) file.deleted = true;
  EXPECT_TRUE(read_text_table(deleted, *archive, GAME_OBJECT_DISPLAY_INFO, problems).empty());
  EXPECT_TRUE(problems.empty());
  // Listed but not held under that name.
  EntryIndex listed;
  // The index names a print the archive holds no file for, so the lookup fails with the archive's
  // error.
  listed.entries.push_back({hash_mpq_name(SPELL_VISUAL_EFFECT_NAME.name), IndexedFile{10, false}});
  EXPECT_TRUE(read_text_table(listed, *archive, SPELL_VISUAL_EFFECT_NAME, problems).empty());
  EXPECT_EQ(problems, (Problems{"DBFilesClient\\SpellVisualEffectName.dbc: can't be read: entity not found"}));
  // The real index reads it.
  EXPECT_EQ(read_text_table(index, *archive, GAME_OBJECT_DISPLAY_INFO, problems),
            (std::map<std::uint32_t, std::string>{{1, "World\\Door.mdx"}}));
}

TEST(EntryIndexTest, KeepsExistingBlocksAndTheLaterOfTwoSlots) {
  RawArchive raw;
  raw.hash_count = 16;
  // Two records under one name; the hash decides which slot each lands in.
  const auto first = raw.add("twice.txt", {1}, 1, FILE_EXISTS, 0);
  const auto second = raw.add("twice.txt", {1, 2}, 2, FILE_EXISTS | FILE_DELETE_MARKER, 0x407);
  // Flags without FILE_EXISTS: this block must not be indexed.
  raw.add("gone.txt", {1}, 1, 0);
  raw.add("kept.txt", {1, 2, 3}, 3, FILE_EXISTS);
  raw.add("past.txt", {1}, 1, FILE_EXISTS);
  // An extra slot with no name and a block index beyond the table; it must give no entry.
  raw.hashes.push_back({0, 0, 0xFFFFFFFE});
  for (auto& h : raw.hashes) {
    // Points past.txt's slot at block 99, past the block table's end, so it is dropped.
    if (h.hash_a == hash_mpq_name("past.txt").hash_a) h.block_index = 99;
  }
  auto archive = open_mpq_bytes("raw.mpq", raw.bytes());
  ASSERT_TRUE(archive);
  const EntryIndex index = build_entry_index(*archive);
  // Only twice.txt and kept.txt survive.
  ASSERT_EQ(index.entries.size(), 2u);
  // Entries are kept sorted by print.
  EXPECT_TRUE(std::is_sorted(index.entries.begin(), index.entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
  // The lookup hashes the name, so upper case finds the entry stored as lower case.
  const IndexedFile* twice = index.find("TWICE.TXT");
  ASSERT_NE(twice, nullptr);
  // The slot later in the table wins.
  std::size_t slot_first = 0, slot_second = 0;
  // Finds which slot each twice.txt record took, since their order is up to the hash.
  for (std::size_t i = 0; i < raw.hashes.size(); ++i) {
    if (raw.hashes[i].block_index == first) slot_first = i;
    if (raw.hashes[i].block_index == second) slot_second = i;
  }
  // Whichever slot is later in the table supplies the size and the deleted mark.
  EXPECT_EQ(twice->file_size, slot_second > slot_first ? 2u : 1u);
  EXPECT_EQ(twice->deleted, slot_second > slot_first);
  EXPECT_EQ(index.find("kept.txt")->file_size, 3u);
  EXPECT_EQ(index.find("gone.txt"), nullptr);
  EXPECT_EQ(index.find("past.txt"), nullptr);
}

}  // namespace
}  // namespace tarnwick::core::mpq
