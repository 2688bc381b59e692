// The MPQ archive and file reader, checked against StormLib on archives that
// StormLib writes, and against hand-made archives for damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/mpq/archive.h"
#include "core/mpq/file.h"
#include "mpq_fixtures.h"

namespace tarnwick::core::mpq {
namespace {

using namespace tarnwick::mpq_test;
using Bytes = std::vector<std::uint8_t>;

// Tests the MPQ archive opener and file reader. Archives written through the fixture helpers, in
// every storage the game uses, are read whole and in ranges and compared with StormLib's reads.
// Hand-made RawArchive bytes carry damaged headers, hash slots, offset tables and sectors, and
// each is pinned to its refusal text and error kind. reason_of, slice and must_read are the shared
// helpers. slice gives the bytes expected for a range, and must_read fails the test on a read
// error and also on a name that is not found.
std::string reason_of(const Error& e) { return core_error_display(e); }

Bytes slice(const Bytes& b, std::uint64_t start, std::uint64_t end) {
  // End is clamped first, then start to end, so a range past the data gives empty bytes: 10 bytes
  // with 12000..30000 gives an empty slice.
  end = std::min<std::uint64_t>(end, b.size());
  start = std::min(start, end);
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(start), b.begin() + static_cast<std::ptrdiff_t>(end));
}

Bytes must_read(MpqArchive& archive, const std::string& name, std::uint64_t start = 0,
                std::uint64_t end = WHOLE_FILE) {
  // The result is either an error or an optional, whose emptiness means the name is not in the
  // archive.
  auto read = read_mpq_file(archive, name, start, end);
  EXPECT_TRUE(read.has_value()) << name << ": " << (read ? "" : reason_of(read.error()));
  if (!read) return {};
  EXPECT_TRUE(read->has_value()) << name << " not found";
  // Either failure yields empty bytes, so the caller's comparison still runs and reports.
  return read->value_or(Bytes{});
}

// Every way of storing a file that the game's archives use, each read whole
// and in ranges by our reader and by StormLib.
struct Storage {
  // The label becomes the folder in each fixture's name, so a trace shows which storage failed.
  const char* label;
  // Block flags for the fixture writer.
  std::uint32_t flags;
  // The compression byte, 0 where nothing is compressed.
  std::uint32_t compression;
};

// Twelve storages times eight sizes make 96 files in one archive.
const Storage STORAGES[] = {
    {"stored", 0, 0},
    {"zlib", FILE_COMPRESS, COMPRESS_ZLIB},
    {"bzip2", FILE_COMPRESS, COMPRESS_BZIP2},
    {"encrypted", FILE_ENCRYPTED, 0},
    {"zlib-encrypted", FILE_COMPRESS | FILE_ENCRYPTED, COMPRESS_ZLIB},
    {"bzip2-fixkey", FILE_COMPRESS | FILE_ENCRYPTED | FILE_FIX_KEY, COMPRESS_BZIP2},
    {"stored-fixkey", FILE_ENCRYPTED | FILE_FIX_KEY, 0},
    {"zlib-crc", FILE_COMPRESS | SECTOR_CRC, COMPRESS_ZLIB},
    {"single-stored", FILE_SINGLE_UNIT, 0},
    {"single-zlib", FILE_SINGLE_UNIT | FILE_COMPRESS, COMPRESS_ZLIB},
    {"single-bzip2-fixkey", FILE_SINGLE_UNIT | FILE_COMPRESS | FILE_ENCRYPTED | FILE_FIX_KEY, COMPRESS_BZIP2},
    {"single-stored-encrypted", FILE_SINGLE_UNIT | FILE_ENCRYPTED, 0},
};

// Sizes around the sector size (4096) and odd word counts for encryption.
const std::size_t SIZES[] = {0, 1, 3, 4095, 4096, 4097, 3 * 4096 + 5, 20000};

// The parameter is the header's format version.
class CrossCheck : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CrossCheck, EveryStorageReadsAsStormLibReadsIt) {
  TempDir dir;
  const auto path = dir / "x.mpq";
  std::vector<MpqFixtureFile> files;
  // The seed grows per file, so no two files share content and a read from the wrong block would
  // show.
  std::uint32_t seed = 1;
  for (const auto& storage : STORAGES) {
    for (std::size_t size : SIZES) {
      MpqFixtureFile f;
      f.name = std::string("Data\\") + storage.label + "\\file" + std::to_string(size) + ".bin";
      f.data = sample_bytes(size, seed++);
      f.flags = storage.flags;
      f.compression = storage.compression;
      files.push_back(std::move(f));
    }
  }
  MpqFixtureOptions options;
  options.format_version = GetParam();
  // Room for the 96 fixture files and StormLib's list file.
  options.max_files = 256;
  ASSERT_EQ(write_mpq(path, files, options), std::nullopt);

  auto archive = open_mpq(path);
  ASSERT_TRUE(archive) << reason_of(archive.error());
  // This is the sector size the SIZES are chosen around.
  EXPECT_EQ(archive->sector_size, 4096u);

  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const auto storm = storm_read(path, f.name);
    ASSERT_TRUE(storm.has_value());
    // StormLib's read must match the data before ours is judged, which checks the fixture itself.
    ASSERT_EQ(*storm, f.data);
    EXPECT_EQ(must_read(*archive, f.name), f.data);
    // Ranges inside a sector, across one and two boundaries, and past the end.
    const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
        {0, 1}, {1, 7}, {4090, 4100}, {4095, 8193}, {2, 12000}, {12000, 30000}, {f.data.size(), 99999}};
    // {4090,4100} crosses the 4096 boundary, {4095,8193} crosses 4096 and 8192, and {size,99999}
    // starts at the end, which must give empty bytes.
    for (auto [start, end] : ranges) {
      const auto ours = must_read(*archive, f.name, start, end);
      EXPECT_EQ(ours, slice(f.data, start, end)) << start << ".." << end;
      // StormLib is asked only for ranges that start inside the file; the rest rest on slice
      // alone.
      if (start < f.data.size()) {
        EXPECT_EQ(storm_read(path, f.name, 0, start, end), ours) << start << ".." << end;
      }
    }
  }
  // The file list StormLib wrote names every file.
  const auto listed = split_listfile(must_read(*archive, "(listfile)"));
  // With every fixture name found below, an equal count of distinct names leaves no room for any
  // other name.
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), files.size());
  for (const auto& f : files) EXPECT_NE(std::find(listed.begin(), listed.end(), f.name), listed.end()) << f.name;
}

// The header's version field: 0 and 1 (StormLib's V1 and V2).
INSTANTIATE_TEST_SUITE_P(FormatVersions, CrossCheck, ::testing::Values(0u, 1u));

TEST(MpqArchive, OpensFromBytesInMemoryAsFromAFile) {
  TempDir dir;
  const auto path = dir / "x.mpq";
  const Bytes data = sample_bytes(10000, 7);
  ASSERT_EQ(write_mpq(path, {{"a\\b.txt", data, FILE_COMPRESS | FILE_ENCRYPTED, COMPRESS_ZLIB}}), std::nullopt);
  // The name given is the one messages carry, as the refusal below shows.
  auto archive = open_mpq_bytes("release/patch-x.mpq", read_bytes(path));
  ASSERT_TRUE(archive);
  // Lookup ignores case and takes / for \, and the encrypted file still reads when asked for in
  // this spelling.
  EXPECT_EQ(must_read(*archive, "A/B.TXT"), data);
  EXPECT_EQ(must_read(*archive, "a\\b.txt", 4000, 5000), slice(data, 4000, 5000));

  // Messages name the given name.
  Bytes cut = read_bytes(path);
  // Cut to 20 bytes, less than the 32-byte header.
  cut.resize(20);
  auto refused = open_mpq_bytes("release/patch-x.mpq", cut);
  ASSERT_FALSE(refused);
  EXPECT_EQ(reason_of(refused.error()), "release/patch-x.mpq: isn't an MPQ archive");
}

TEST(MpqArchive, NamesInTwoLocalesGiveTheSlotMetFirst) {
  TempDir dir;
  const auto path = dir / "x.mpq";
  const Bytes neutral = sample_bytes(3000, 1), german = sample_bytes(5000, 2);
  // The same name goes in twice; the fifth field is the locale, 0 for the first entry.
  ASSERT_EQ(write_mpq(path, {{"Interface\\Glue.xml", neutral, FILE_COMPRESS, COMPRESS_ZLIB, 0},
                             {"Interface\\Glue.xml", german, FILE_COMPRESS, COMPRESS_ZLIB, 0x407}}),
            std::nullopt);
  // StormLib reads each locale's own content, so both entries exist.
  ASSERT_EQ(storm_read(path, "Interface\\Glue.xml", 0), neutral);
  ASSERT_EQ(storm_read(path, "Interface\\Glue.xml", 0x407), german);

  auto archive = open_mpq(path);
  ASSERT_TRUE(archive);
  // find_mpq_entry takes no locale.
  const auto entry = find_mpq_entry(*archive, "interface/glue.xml");
  ASSERT_TRUE(entry);
  // Both slots share the name's hashes; the first in probe order wins.
  const std::uint32_t start = hash_index("Interface\\Glue.xml") & (archive->hash_table.size() - 1);
  // From the home slot the walk goes forward, wrapping, to the first slot whose hash_a matches.
  // Both entries share it, so that slot is the one met first.
  std::uint32_t first = start;
  while (archive->hash_table[first].hash_a != entry->hash_a) first = (first + 1) % archive->hash_table.size();
  EXPECT_EQ(entry->block_index, archive->hash_table[first].block_index);
  // The slot's content depends on where StormLib put each entry, so StormLib's block for locale 0
  // picks the expected bytes.
  const auto expected = *storm_block_index(path, "Interface\\Glue.xml", 0) == entry->block_index ? neutral : german;
  EXPECT_EQ(must_read(*archive, "Interface\\Glue.xml"), expected);
}

TEST(MpqArchive, CollisionsAndDeletedSlotsAreProbedPast) {
  TempDir dir;
  const auto path = dir / "x.mpq";
  std::vector<MpqFixtureFile> files;
  for (int i = 0; i < 28; ++i) {
    files.push_back({"file" + std::to_string(i) + ".txt", sample_bytes(100 + i, i), FILE_COMPRESS, COMPRESS_ZLIB});
  }
  MpqFixtureOptions options;
  // The ASSERT_LE below holds the table to at most 32 slots for 28 names.
  options.max_files = 28;  // a nearly full table: names collide
  ASSERT_EQ(write_mpq(path, files, options), std::nullopt);
  // StormLib removes three files, leaving deleted slots that later names may have been probed
  // past.
  for (int i : {0, 5, 9}) ASSERT_TRUE(storm_remove(path, "file" + std::to_string(i) + ".txt"));

  auto archive = open_mpq(path);
  ASSERT_TRUE(archive);
  ASSERT_LE(archive->hash_table.size(), 32u);
  int away_from_home = 0;
  for (const auto& f : files) {
    const auto print = hash_mpq_name(f.name);
    const auto home = hash_index(f.name) & (archive->hash_table.size() - 1);
    const auto& slot = archive->hash_table[home];
    // A file whose home slot holds other hashes was placed further along by probing.
    away_from_home += slot.hash_a != print.hash_a || slot.hash_b != print.hash_b;
  }
  // More than three such files make the reads below go through collision chains.
  EXPECT_GT(away_from_home, 3);
  // At least one removal left a deleted slot rather than an empty one.
  EXPECT_GE(std::count_if(archive->hash_table.begin(), archive->hash_table.end(),
                          [](const MpqHashEntry& h) { return h.block_index == HASH_ENTRY_DELETED; }),
            1);
  // Removed names read as not found with no error, and every other name reads its data.
  for (int i = 0; i < 28; ++i) {
    const auto name = "file" + std::to_string(i) + ".txt";
    auto read = read_mpq_file(*archive, name);
    ASSERT_TRUE(read) << reason_of(read.error());
    if (i == 0 || i == 5 || i == 9) {
      EXPECT_FALSE(read->has_value()) << name;
      EXPECT_FALSE(storm_read(path, name).has_value());
    } else {
      EXPECT_EQ(read->value_or(Bytes{}), files[i].data) << name;
      EXPECT_EQ(storm_read(path, name), files[i].data);
    }
  }
  // A name the table does not hold is looked for in every slot once at most.
  EXPECT_FALSE(find_mpq_entry(*archive, "not there"));
}

TEST(MpqArchive, LaterFormatVersionsAreRefused) {
  TempDir dir;
  for (std::uint32_t version : {2u, 3u}) {
    const auto path = dir / ("v" + std::to_string(version) + ".mpq");
    MpqFixtureOptions options;
    options.format_version = version;
    ASSERT_EQ(write_mpq(path, {{"a.txt", sample_bytes(100, 1), FILE_COMPRESS, COMPRESS_ZLIB}}, options),
              std::nullopt);
    // StormLib opens these, so the refusal comes from our reader alone.
    ASSERT_TRUE(storm_opens(path));
    auto archive = open_mpq(path);
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.error().kind, ErrorKind::Mpq);
    // text holds the reason without the path; the display form adds "path: " in front, as the
    // header test shows.
    EXPECT_EQ(archive.error().text, fmt::format("has format version {}; only 0 and 1 are supported", version));
  }
}

TEST(MpqArchive, ImplodedAndOtherCompressionsAreRefused) {
  TempDir dir;
  const auto path = dir / "x.mpq";
  const Bytes data = sample_bytes(9000, 3);
  Bytes with_zero_runs = data;
  // Every 300 bytes, 150 zeros give the sparse coder runs to compress.
  for (std::size_t i = 0; i < with_zero_runs.size(); i += 300) std::fill_n(with_zero_runs.begin() + i, 150, 0);
  ASSERT_EQ(write_mpq(path, {{"imploded.txt", data, FILE_IMPLODE, 0},
                             {"pkware.txt", data, FILE_COMPRESS, COMPRESS_PKWARE},
                             {"lzma.txt", data, FILE_COMPRESS, COMPRESS_LZMA},
                             {"sparse-zlib.txt", std::vector<std::uint8_t>(9000, 0), FILE_COMPRESS,
                              COMPRESS_SPARSE | COMPRESS_ZLIB},
                             {"sparse-bzip2.txt", with_zero_runs, FILE_COMPRESS,
                              COMPRESS_SPARSE | COMPRESS_BZIP2}}),
            std::nullopt);
  // StormLib reads them back (its LZMA reader is left out: it asserts).
  for (const char* name : {"imploded.txt", "pkware.txt", "sparse-zlib.txt", "sparse-bzip2.txt"}) {
    ASSERT_TRUE(storm_read(path, name).has_value()) << name;
  }
  auto archive = open_mpq(path);
  ASSERT_TRUE(archive);
  auto text_of = [&](const char* name) {
    auto read = read_mpq_file(*archive, name);
    return read ? std::string("read") : read.error().text;
  };
  // Implode is a block flag rather than a compression byte, so it gets the storage text, while the
  // others name their compression byte in hex.
  EXPECT_EQ(text_of("imploded.txt"), "imploded.txt: is stored in a way the reader doesn't support");
  EXPECT_EQ(text_of("pkware.txt"), "pkware.txt: is compressed with 0x08, which isn't supported");
  EXPECT_EQ(text_of("lzma.txt"), "lzma.txt: is compressed with 0x12, which isn't supported");
  EXPECT_EQ(text_of("sparse-zlib.txt"), "sparse-zlib.txt: is compressed with 0x22, which isn't supported");
  EXPECT_EQ(text_of("sparse-bzip2.txt"), "sparse-bzip2.txt: is compressed with 0x30, which isn't supported");
  // A start at or past the end gives empty bytes before any refusal.
  auto empty = read_mpq_file(*archive, "imploded.txt", 9000, WHOLE_FILE);
  ASSERT_TRUE(empty && empty->has_value());
  // The file is found with empty bytes, not refused.
  EXPECT_TRUE((*empty)->empty());
}

// Damaged or foreign headers, each with the text it gives.
TEST(MpqArchive, HeadersAreCheckedInOrder) {
  // header() builds a RawArchive with no hash entries, then overwrites byte 4, the low byte of the
  // header size, so the declared size can differ from the version's.
  auto header = [](std::uint16_t version, std::uint32_t header_size) {
    RawArchive raw;
    raw.version = version;
    raw.hash_count = 0;
    Bytes b = raw.bytes();
    b[4] = static_cast<std::uint8_t>(header_size);
    return b;
  };
  struct Case {
    const char* label;
    Bytes bytes;
    const char* reason;  // nullptr: opens
  };
  std::vector<Case> cases;
  {
    Bytes b = header(0, 32);
    // 31 bytes is one short of version 0's 32-byte header.
    b.pop_back();
    cases.push_back({"31 bytes", b, "isn't an MPQ archive"});
  }
  cases.push_back({"empty tables", header(0, 32), nullptr});
  {
    Bytes b = header(0, 32);
    // Byte 3 is the magic's last byte: 0x1B gives the user data text and 0x1C gives the plain
    // refusal.
    b[3] = 0x1B;
    cases.push_back({"user data", b, "has a user data header, which isn't supported"});
    b[3] = 0x1C;
    cases.push_back({"other magic", b, "isn't an MPQ archive"});
  }
  {
    Bytes b = header(1, 44);
    // 44 bytes are declared but only 40 are present, giving "cut short". The next case declares 40
    // for version 1, giving "too short for its version".
    b.resize(40);
    cases.push_back({"version 1 in 40 bytes", b, "is cut short"});
  }
  cases.push_back({"version 1 header 40", header(1, 40), "has a header too short for its version"});
  {
    Bytes b = header(1, 44);
    // Byte 41 lies in the version 1 extension, and setting it gives the 4 GB refusal.
    b[41] = 1;
    cases.push_back({"high offset bits", b, "needs offsets beyond 4 GB, which aren't supported"});
  }
  {
    Bytes b = header(0, 32);
    // Byte 12 holds the format version.
    b[12] = 2;
    cases.push_back({"version 2", b, "has format version 2; only 0 and 1 are supported"});
  }
  {
    Bytes b = header(0, 32);
    b[14] = 13;
    // 512 << 13 is 4 MiB sectors, refused, while 512 << 12, 2 MiB, opens.
    cases.push_back({"shift 13", b, "has sectors of 512 << 13 bytes"});
    b[14] = 12;
    cases.push_back({"shift 12", b, nullptr});
  }
  {
    Bytes b = header(0, 32);
    // Byte 24 holds the hash table's entry count.
    b[24] = 3;
    cases.push_back({"3 hash entries", b, "has a hash table of 3 entries, not a power of two"});
  }
  {
    Bytes b = header(0, 32);
    // The block count at byte 28 becomes 0x100001, 1048577 entries.
    b[28] = 0x01, b[29] = 0x00, b[30] = 0x10;  // 0x100001
    cases.push_back({"too many blocks", b, "has a block table of 1048577 entries, too many"});
  }
  {
    RawArchive raw;
    raw.hash_count = 0;
    raw.add("x", {1, 2, 3, 4}, 4, FILE_EXISTS);
    // Dropping the hash entry leaves only the block table to run past the end.
    raw.hashes.clear();
    Bytes b = raw.bytes();
    b.pop_back();  // the block table's end lies one byte past the file
    cases.push_back({"block table past the end", b, "has a block table beyond the end of the file"});
  }
  {
    Bytes b = header(0, 32);
    // One hash entry is declared with no bytes behind it.
    b[24] = 1;
    cases.push_back({"hash table past the end", b, "has a hash table beyond the end of the file"});
  }
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto path = dir / "h.mpq";
    write_bytes(path, c.bytes);
    // Each case is opened from the file and from the same bytes in memory, and both must give the
    // same path-prefixed text.
    for (int from_memory = 0; from_memory < 2; ++from_memory) {
      auto archive = from_memory ? open_mpq_bytes(path, c.bytes) : open_mpq(path);
      if (!c.reason) {
        ASSERT_TRUE(archive) << reason_of(archive.error());
        // An archive that opens here has no entries, so not even (listfile) is found.
        EXPECT_FALSE(find_mpq_entry(*archive, "(listfile)"));
        continue;
      }
      ASSERT_FALSE(archive);
      EXPECT_EQ(archive.error().kind, ErrorKind::Mpq);
      EXPECT_EQ(reason_of(archive.error()), path.string() + ": " + c.reason);
    }
  }
  auto missing = open_mpq(dir / "missing.mpq");
  ASSERT_FALSE(missing);
  // A file that doesn't exist is an Io error, not an Mpq one.
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

TEST(MpqArchive, LookupSkipsBrokenSlots) {
  RawArchive raw;
  raw.hash_count = 4;
  raw.add("a.txt", {1, 2, 3, 4}, 4, FILE_EXISTS);
  // add returns the new block's index.
  const auto gone = raw.add("gone.txt", {1, 2, 3, 4}, 4, 0);  // block without the exists bit
  raw.add("past.txt", {1, 2, 3, 4}, 4, FILE_EXISTS);
  for (auto& h : raw.hashes) {
    // past.txt's slot is pointed at block 77, while the table holds three blocks.
    if (h.hash_a == hash_mpq_name("past.txt").hash_a) h.block_index = 77;
  }
  auto archive = open_mpq_bytes("raw.mpq", raw.bytes());
  ASSERT_TRUE(archive);
  EXPECT_TRUE(find_mpq_entry(*archive, "a.txt"));
  EXPECT_FALSE(find_mpq_entry(*archive, "gone.txt"));
  EXPECT_FALSE(find_mpq_entry(*archive, "past.txt"));
  // The block is still in the table with flags 0, so it is the lookup that skips it.
  EXPECT_EQ(archive->block_table[gone].flags, 0u);
  auto read = read_mpq_file(*archive, "gone.txt");
  ASSERT_TRUE(read);
  // The read gives not found, without an error.
  EXPECT_FALSE(read->has_value());

  // A full table (no empty slot) without the name ends after one round.
  RawArchive full;
  full.hash_count = 2;
  full.add("one", {1}, 1, FILE_EXISTS);
  full.add("two", {2}, 1, FILE_EXISTS);
  auto full_archive = open_mpq_bytes("full.mpq", full.bytes());
  ASSERT_TRUE(full_archive);
  // The lookup of a missing name in a two-slot table with no empty slot still ends.
  EXPECT_FALSE(find_mpq_entry(*full_archive, "three"));
  // A name in the full table still reads.
  EXPECT_EQ(must_read(*full_archive, "two"), Bytes{2});
}

// Files whose entries or sectors are damaged, each with the text it gives.
TEST(MpqFile, DamagedFilesGiveTheirTexts) {
  const Bytes plain = sample_bytes(4096 * 2 + 100, 9);
  // sectors_of writes little-endian uint32 offsets, one per sector plus an end offset, then the
  // zlib sectors. plain is 8292 bytes, so the sectors are 4096, 4096 and 100 and the table is 16
  // bytes.
  auto sectors_of = [&](const Bytes& content, bool corrupt_second) {
    // A compressed file in sectors of 4096: offset table, then zlib sectors.
    std::vector<Bytes> parts;
    for (std::size_t at = 0; at < content.size(); at += 4096) parts.push_back(zlib_sector(slice(content, at, at + 4096)));
    // Only the second sector is damaged.
    if (corrupt_second) parts[1][5] ^= 0xFF;
    Bytes out;
    // The first offset, 4 * (3 + 1) = 16, points just past the table.
    std::uint32_t offset = static_cast<std::uint32_t>(4 * (parts.size() + 1));
    for (std::size_t i = 0; i <= parts.size(); ++i) {
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(offset >> (8 * k)));
      if (i < parts.size()) offset += static_cast<std::uint32_t>(parts[i].size());
    }
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const auto size = static_cast<std::uint32_t>(plain.size());
  RawArchive raw;
  raw.hash_count = 32;
  raw.add("good.bin", sectors_of(plain, false), size, FILE_EXISTS | FILE_COMPRESS);
  raw.add("corrupt.bin", sectors_of(plain, true), size, FILE_EXISTS | FILE_COMPRESS);
  // 99 stored bytes for a declared 100.
  raw.add("short.bin", Bytes(99, 1), 100, FILE_EXISTS);
  // 101 stored bytes for a declared 100: the read gives the first 100.
  raw.add("long.bin", Bytes(101, 1), 100, FILE_EXISTS);
  raw.add("marker.bin", Bytes(4, 1), 4, FILE_EXISTS | FILE_DELETE_MARKER);
  raw.add("patch.bin", Bytes(4, 1), 4, FILE_EXISTS | FILE_PATCH);
  raw.add("high.bin", Bytes(4, 1), 4, FILE_EXISTS | FILE_UNSUPPORTED_HIGH);
  // 8 bytes cannot hold the 16-byte offset table that an 8292-byte size needs.
  raw.add("no-table.bin", Bytes(8, 0), size, FILE_EXISTS | FILE_COMPRESS);
  {
    Bytes mixed = zlib_sector(Bytes(600, 'a'));
    // The first byte of a compressed sector is its compression byte, and 0x12 is refused below.
    mixed[0] = 0x12;
    raw.add("mask12.bin", mixed, 600, FILE_EXISTS | FILE_COMPRESS | FILE_SINGLE_UNIT);
    // bzip2 decoding yields 599 bytes where 600 are expected.
    raw.add("inflates-long.bin", zlib_sector(Bytes(601, 'a')), 600, FILE_EXISTS | FILE_COMPRESS | FILE_SINGLE_UNIT);
    raw.add("inflates-short.bin", bzip2_sector(Bytes(599, 'a')), 600,
            FILE_EXISTS | FILE_COMPRESS | FILE_SINGLE_UNIT);
    // Stored bytes as long as the file are returned as they are, despite FILE_COMPRESS and a first
    // byte of 0x10.
    raw.add("plain-despite-mask.bin", Bytes(600, 0x10), 600, FILE_EXISTS | FILE_COMPRESS | FILE_SINGLE_UNIT);
    // Two equal offsets of 8 give the single sector of a 600-byte file zero length.
    raw.add("empty-sector.bin", Bytes{8, 0, 0, 0, 8, 0, 0, 0}, 600, FILE_EXISTS | FILE_COMPRESS);
  }
  {
    // Offsets that run backwards, and one past the stored bytes.
    raw.add("backwards.bin", Bytes{12, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5000,
            FILE_EXISTS | FILE_COMPRESS);
    // 5000 bytes need two sectors and three offsets, and 12 then 10 runs backwards. In beyond.bin,
    // offsets 200 and 210 point past its 16 stored bytes.
    raw.add("beyond.bin", Bytes{12, 0, 0, 0, 200, 0, 0, 0, 210, 0, 0, 0, 0, 0, 0, 0}, 5000,
            FILE_EXISTS | FILE_COMPRESS);
  }
  // Claims far more than the archive holds: refused before anything is read.
  raw.add("huge-single.bin", zlib_sector(Bytes(100, 0)), 0x10000001, FILE_EXISTS | FILE_COMPRESS | FILE_SINGLE_UNIT);
  // 64 stored bytes claiming 0x10000001 are reported as short, not as too big.
  raw.add("huge-sectors.bin", Bytes(64, 0), 0x10000001, FILE_EXISTS);
  const auto beyond = raw.add("outside.bin", Bytes(10, 0), 10, FILE_EXISTS);
  // An offset near 4 GiB lies past the archive's end.
  raw.blocks[beyond].offset = 0xFFFFFF00;

  auto archive = open_mpq_bytes("raw.mpq", raw.bytes());
  ASSERT_TRUE(archive) << reason_of(archive.error());
  EXPECT_EQ(must_read(*archive, "good.bin"), plain);
  EXPECT_EQ(must_read(*archive, "good.bin", 4000, 4200), slice(plain, 4000, 4200));
  EXPECT_EQ(must_read(*archive, "long.bin"), Bytes(100, 1));
  EXPECT_EQ(must_read(*archive, "plain-despite-mask.bin"), Bytes(600, 0x10));
  // The damaged second sector is not read for a range in the first.
  EXPECT_EQ(must_read(*archive, "corrupt.bin", 0, 4096), slice(plain, 0, 4096));

  const std::pair<const char*, std::string> cases[] = {
      {"corrupt.bin", "corrupt.bin: has corrupt compressed data: "},
      {"short.bin", "short.bin: is shorter than its size says"},
      {"patch.bin", "patch.bin: is stored in a way the reader doesn't support"},
      {"high.bin", "high.bin: is stored in a way the reader doesn't support"},
      {"no-table.bin", "no-table.bin: has fewer bytes than its sectors need"},
      {"mask12.bin", "mask12.bin: is compressed with 0x12, which isn't supported"},
      {"inflates-long.bin", "inflates-long.bin: has a sector of 601 bytes where 600 are expected"},
      {"inflates-short.bin", "inflates-short.bin: has a sector of 599 bytes where 600 are expected"},
      {"empty-sector.bin", "empty-sector.bin: has an empty compressed sector"},
      {"backwards.bin", "backwards.bin: has sectors that don't add up"},
      {"beyond.bin", "beyond.bin: has sectors that don't add up"},
      {"huge-single.bin", "huge-single.bin: is too big for a single piece"},
      {"huge-sectors.bin", "huge-sectors.bin: is shorter than its size says"},
      {"outside.bin", "outside.bin: lies beyond the end of the archive"},
  };
  for (const auto& [name, text] : cases) {
    auto read = read_mpq_file(*archive, name);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().kind, ErrorKind::Mpq);
    // Only the start is compared, since corrupt.bin's text ends with the decoder's own message.
    EXPECT_EQ(read.error().text.substr(0, text.size()), text);
  }
  auto marker = read_mpq_file(*archive, "marker.bin");
  ASSERT_TRUE(marker);
  // A delete marker reads as not found, not as an error.
  EXPECT_FALSE(marker->has_value());
  // After all these failures the archive still reads.
  EXPECT_EQ(must_read(*archive, "good.bin", 8000, 8300), slice(plain, 8000, 8300));
}

TEST(MpqFile, LargeFilesReadAsStormLibReadsThem) {
  TempDir dir;
  const auto path = dir / "x.mpq";
  // 1300000 bytes is more than one 1 MiB batch (1048576 bytes), and the range 1000000..1200001
  // straddles 1048576.
  const Bytes data = sample_bytes(1300000, 11);
  ASSERT_EQ(write_mpq(path, {{"big-zlib.bin", data, FILE_COMPRESS | FILE_ENCRYPTED | FILE_FIX_KEY, COMPRESS_ZLIB},
                             {"big-bzip2.bin", data, FILE_COMPRESS, COMPRESS_BZIP2}}),
            std::nullopt);
  auto archive = open_mpq(path);
  ASSERT_TRUE(archive);
  for (const char* name : {"big-zlib.bin", "big-bzip2.bin"}) {
    EXPECT_EQ(must_read(*archive, name), data) << name;
    // Across the 1 MiB batches of decoding.
    EXPECT_EQ(must_read(*archive, name, 1000000, 1200001), slice(data, 1000000, 1200001)) << name;
    EXPECT_EQ(storm_read(path, name, 0, 1000000, 1200001), slice(data, 1000000, 1200001)) << name;
  }
}

TEST(MpqFile, TheFirstDamagedSectorIsTheOneReported) {
  // 40 zlib sectors of 4096; damage at chosen places.
  const Bytes plain = sample_bytes(40 * 4096, 5);
  // file(corrupt, backwards) flips byte 4 of sector corrupt and swaps offsets backwards and
  // backwards + 1; -1 leaves either untouched.
  auto file = [&](int corrupt, int backwards) {
    std::vector<Bytes> parts;
    for (int i = 0; i < 40; ++i) {
      parts.push_back(zlib_sector(slice(plain, i * 4096, (i + 1) * 4096)));
      if (i == corrupt) parts.back()[4] ^= 0x55;
    }
    // 41 four-byte offsets for 40 sectors, so the first sector starts at 164.
    std::vector<std::uint32_t> offsets{4 * 41};
    for (const auto& p : parts) offsets.push_back(offsets.back() + static_cast<std::uint32_t>(p.size()));
    if (backwards >= 0) std::swap(offsets[backwards], offsets[backwards + 1]);
    Bytes out;
    for (auto o : offsets) {
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(o >> (8 * b)));
    }
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  RawArchive raw;
  // Damage at sector 10 comes before the swap at 30, so the corruption is reported.
  raw.add("corrupt-then-backwards.bin", file(10, 30), 40 * 4096, FILE_EXISTS | FILE_COMPRESS);
  // Swapping offsets 5 and 6 makes sector 5 run backwards, before the damage at sector 10 is
  // reached.
  raw.add("backwards-then-corrupt.bin", file(10, 5), 40 * 4096, FILE_EXISTS | FILE_COMPRESS);
  raw.add("whole.bin", file(-1, -1), 40 * 4096, FILE_EXISTS | FILE_COMPRESS);
  auto archive = open_mpq_bytes("raw.mpq", raw.bytes());
  ASSERT_TRUE(archive);
  EXPECT_EQ(must_read(*archive, "whole.bin"), plain);
  auto first = read_mpq_file(*archive, "corrupt-then-backwards.bin");
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().text.starts_with("corrupt-then-backwards.bin: has corrupt compressed data: ")) << first.error().text;
  auto second = read_mpq_file(*archive, "backwards-then-corrupt.bin");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "backwards-then-corrupt.bin: has sectors that don't add up");
  // Ranges before the damage read.
  EXPECT_EQ(must_read(*archive, "backwards-then-corrupt.bin", 0, 4 * 4096), slice(plain, 0, 4 * 4096));
}

TEST(MpqFile, ReadsLargerThanTheCapAreRefused) {
  // A stored file of 256 MiB + 1 (a sparse file on disk): the whole file is
  // refused before anything is read, a range of it can still be asked for.
  RawArchive raw;
  raw.hash_count = 4;
  const auto index = raw.add("big.bin", {}, 0, FILE_EXISTS);
  const std::uint32_t size = 0x10000001;
  // Data sits right after the archive's own bytes; replacing the block entry below keeps that
  // length.
  const std::uint32_t data_at = static_cast<std::uint32_t>(raw.bytes().size());
  // The entry holds offset, compressed size, file size and flags, in that order.
  raw.blocks[index] = {data_at, size, size, FILE_EXISTS};
  TempDir dir;
  const auto path = dir / "big.mpq";
  write_bytes(path, raw.bytes());
  // The file grows to the data's end, and the gap reads as zeros.
  std::filesystem::resize_file(path, std::uint64_t{data_at} + size);
  auto big = open_mpq(path);
  ASSERT_TRUE(big) << reason_of(big.error());
  auto refused = read_mpq_file(*big, "big.bin");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "big.bin: is too big to read at once");
  // The last 100 bytes start at 0x10000001 - 100.
  auto part = read_mpq_file(*big, "big.bin", 0x10000001 - 100, WHOLE_FILE);
  ASSERT_TRUE(part && part->has_value()) << (part ? "" : reason_of(part.error()));
  EXPECT_EQ(**part, Bytes(100, 0));
}

TEST(MpqFile, AFailedReadLeavesTheArchiveUsable) {
  TempDir dir;
  const auto path = dir / "x.mpq";
  const Bytes data = sample_bytes(200000, 4);
  ASSERT_EQ(write_mpq(path, {{"a.bin", data, 0, 0}}), std::nullopt);
  const Bytes whole = read_bytes(path);
  auto archive = open_mpq(path);
  ASSERT_TRUE(archive);
  // The file shrinks under the open archive: the read ends early.
  std::filesystem::resize_file(path, 1000);
  auto cut = read_mpq_file(*archive, "a.bin", 150000, 160000);
  ASSERT_FALSE(cut);
  // This text carries no file name.
  EXPECT_EQ(cut.error().text, "is cut short");
  // After the failure, the archive no longer holds a position.
  EXPECT_FALSE(archive->position.has_value());
  write_bytes(path, whole);
  // Once the bytes are restored, the same open archive reads the range, and a position is held
  // again.
  EXPECT_EQ(must_read(*archive, "a.bin", 150000, 160000), slice(data, 150000, 160000));
  EXPECT_TRUE(archive->position.has_value());
}

TEST(MpqFile, SplitListfile) {
  const std::string text = "a.txt;b.txt\r\n\r\n  c.txt \t\nbad\xFF.txt\n\xC2\xA0\x64.txt\n;;\n";
  const Bytes bytes(text.begin(), text.end());
  // Names split at ; and line ends, blank entries are dropped, and spaces and tabs are trimmed.
  // bad\xFF.txt, not valid UTF-8, is dropped, and a leading no-break space before d.txt is trimmed
  // too.
  EXPECT_EQ(split_listfile(bytes), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
}

TEST(MpqFile, DecompressSectorIsBoundedByTheExpectedLength) {
  // A zlib bomb inflating to 16 MiB stops one byte past the expected 4096.
  const auto bomb = zlib_sector(Bytes(16 << 20, 0));
  // 16 << 20 zeros would inflate far past 4096 bytes, and decoding stops at 4097.
  auto out = decompress_sector(bomb, 4096);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "has a sector of 4097 bytes where 4096 are expected");
  const auto ok = decompress_sector(bzip2_sector(Bytes(4096, 'x')), 4096);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, Bytes(4096, 'x'));
  auto cut = zlib_sector(sample_bytes(4096, 1));
  cut.resize(cut.size() / 2);
  // A halved stream gives the corrupt text, whose fixed part is 29 characters before the decoder's
  // message.
  EXPECT_EQ(decompress_sector(cut, 4096).error().substr(0, 29), "has corrupt compressed data: ");
}

}  // namespace
}  // namespace tarnwick::core::mpq
