/*
 * Builds MPQ archives for the tests in two ways and reads them back through StormLib. write_mpq
 * creates an archive with StormLib. storm_remove, storm_read and storm_block_index each open their
 * own handle, set StormLib's process-wide locale for the lookup and reset it to 0 before closing,
 * so no call leaks a locale into the next. RawArchive collects file data, blocks and hash slots
 * through add. bytes() then lays out the header, the data, the encrypted hash table and the
 * encrypted block table, in that order. The sector builders, sample_bytes, the file helpers and
 * TempDir supply content and a scratch folder for both paths.
 */
#include "mpq_fixtures.h"

#include "core/mpq/hash.h"

#include <StormLib.h>

#include <bzlib.h>
#include <zlib.h>

#include <fstream>
#include <random>

namespace tarnwick::mpq_test {

std::optional<std::string> write_mpq(const std::filesystem::path& path, const std::vector<MpqFixtureFile>& files,
                                     const MpqFixtureOptions& options) {
  // Clears anything left at the path before creating, so the archive holds only the files given
  // here.
  std::filesystem::remove(path);
  SFILE_CREATE_MPQ create{};
  create.cbSize = sizeof(create);
  create.dwMpqVersion = options.format_version;
  // With listfile set, StormLib keeps its internal list file; with it cleared, the flags are 0 and
  // the archive gets none.
  create.dwFileFlags1 = options.listfile ? MPQ_FILE_DEFAULT_INTERNAL : 0;
  create.dwFileFlags2 = 0;
  create.dwFileFlags3 = 0;
  create.dwAttrFlags = 0;
  create.dwSectorSize = options.sector_size;
  create.dwRawChunkSize = 0;
  create.dwMaxFileCount = options.max_files;
  HANDLE mpq = nullptr;
  // A failure here returns at once, since there is no handle to close yet.
  if (!SFileCreateArchive2(path.c_str(), &create, &mpq)) {
    return "SFileCreateArchive2 failed: " + std::to_string(GetLastError());
  }
  for (const auto& file : files) {
    HANDLE handle = nullptr;
    // Each file is created with its full size up front; the cast to DWORD limits a file to what
    // fits in 32 bits.
    if (!SFileCreateFile(mpq, file.name.c_str(), 0, static_cast<DWORD>(file.data.size()), file.locale, file.flags,
                         &handle)) {
      // Every failure path closes the archive before returning so the handle is not left open; the
      // text carries GetLastError for the test log.
      SFileCloseArchive(mpq);
      return "SFileCreateFile " + file.name + " failed: " + std::to_string(GetLastError());
    }
    // An empty file skips the write and is only finished, which is how delete markers in the tests
    // carry no data.
    if ((!file.data.empty() &&
         !SFileWriteFile(handle, file.data.data(), static_cast<DWORD>(file.data.size()), file.compression)) ||
        !SFileFinishFile(handle)) {
      SFileCloseArchive(mpq);
      return "writing " + file.name + " failed: " + std::to_string(GetLastError());
    }
  }
  // The close is checked too, and its failure counts as a failure of the whole write.
  if (!SFileCloseArchive(mpq)) return "SFileCloseArchive failed: " + std::to_string(GetLastError());
  return std::nullopt;
}

bool storm_remove(const std::filesystem::path& path, const std::string& name, std::uint16_t locale) {
  HANDLE mpq = nullptr;
  if (!SFileOpenArchive(path.c_str(), 0, 0, &mpq)) return false;
  // The locale is global StormLib state, so it is set just for this removal and reset to 0
  // afterwards.
  SFileSetLocale(locale);
  const bool removed = SFileRemoveFile(mpq, name.c_str(), 0);
  SFileSetLocale(0);
  // The archive is closed even when removal failed; the result is true only when both the removal
  // and the close succeed.
  return SFileCloseArchive(mpq) && removed;
}

std::optional<std::vector<std::uint8_t>> storm_read(const std::filesystem::path& path, const std::string& name,
                                                    std::uint16_t locale, std::uint64_t start, std::uint64_t end) {
  HANDLE mpq = nullptr;
  // Opened read-only so that reading never changes the fixture under test.
  if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &mpq)) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> result;
  SFileSetLocale(locale);
  HANDLE file = nullptr;
  if (SFileOpenFileEx(mpq, name.c_str(), SFILE_OPEN_FROM_MPQ, &file)) {
    const std::uint64_t size = SFileGetFileSize(file, nullptr);
    // Clamps the range to the file: for a 100-byte file with start 150 and the default end, end
    // becomes 100 and start 100, giving an empty vector rather than nothing.
    end = std::min(end, size);
    start = std::min(start, end);
    std::vector<std::uint8_t> bytes(end - start);
    DWORD read = 0;
    // An empty range skips SFileReadFile, and read stays 0, which equals the empty size, so it
    // still succeeds; a short read leaves result empty.
    if (SFileSetFilePointer(file, static_cast<LONG>(start), nullptr, FILE_BEGIN) != SFILE_INVALID_POS &&
        (bytes.empty() || SFileReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) &&
        read == bytes.size()) {
      result = std::move(bytes);
    }
    SFileCloseFile(file);
  }
  // The locale reset and the archive close happen whether or not the file opened.
  SFileSetLocale(0);
  SFileCloseArchive(mpq);
  return result;
}

std::optional<std::uint32_t> storm_block_index(const std::filesystem::path& path, const std::string& name,
                                               std::uint16_t locale) {
  HANDLE mpq = nullptr;
  if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &mpq)) return std::nullopt;
  std::optional<std::uint32_t> result;
  SFileSetLocale(locale);
  HANDLE file = nullptr;
  if (SFileOpenFileEx(mpq, name.c_str(), SFILE_OPEN_FROM_MPQ, &file)) {
    DWORD index = 0;
    // The index is the one StormLib reports for the entry its locale lookup selected, which tests
    // compare with the reader's choice.
    if (SFileGetFileInfo(file, SFileInfoFileIndex, &index, sizeof(index), nullptr)) result = index;
    SFileCloseFile(file);
  }
  SFileSetLocale(0);
  SFileCloseArchive(mpq);
  return result;
}

bool storm_opens(const std::filesystem::path& path) {
  HANDLE mpq = nullptr;
  // Opened read-only and closed at once; only the open's success matters.
  if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &mpq)) return false;
  SFileCloseArchive(mpq);
  return true;
}

std::vector<std::uint8_t> sample_bytes(std::size_t size, std::uint32_t seed) {
  // Mixed words plus one run of control bytes give text that repeats enough to compress but is not
  // a single repeated pattern.
  static const char* words[] = {"Azeroth ", "Northrend ", "model ", "texture ", "skin ", "the ", "of ", "and ",
                                "Dalaran ", "\x01\x02\x03\x04", "creature ", "display "};
  // A fixed seed gives the same bytes on every run, so golden outputs stay stable.
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    const char* w = words[rng() % 12];
    // A word that would run past size is cut off, so the result is always exactly size bytes.
    for (const char* p = w; *p && out.size() < size; ++p) out.push_back(static_cast<std::uint8_t>(*p));
    // About one time in seven a random byte follows the word, again only while room remains.
    if (rng() % 7 == 0 && out.size() < size) out.push_back(static_cast<std::uint8_t>(rng()));
  }
  return out;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  // A path that can't be opened gives an empty vector, since the stream iterator starts at its
  // end.
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // trunc replaces any earlier content, so the file holds exactly these bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Little-endian: put32 of 0x12345678 appends 78 56 34 12.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

std::uint32_t RawArchive::add(const std::string& name, const std::vector<std::uint8_t>& stored,
                              std::uint32_t file_size, std::uint32_t flags, std::uint16_t locale) {
  // The table is padded with all-0xFFFFFFFF slots on the first add; a block_index of 0xFFFFFFFF is
  // what the probe below treats as a free slot.
  if (hashes.size() < hash_count) hashes.resize(hash_count, Hash{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  // The header size fixes every data offset, so version must be set before the first add; changing
  // it later leaves earlier offsets wrong.
  const std::uint32_t header = version == 1 ? 44 : 32;
  // Offsets count from the archive start: with version 0 and 100 bytes already added, the next
  // file starts at 132.
  const std::uint32_t offset = header + static_cast<std::uint32_t>(data.size());
  data.insert(data.end(), stored.begin(), stored.end());
  const auto block_index = static_cast<std::uint32_t>(blocks.size());
  blocks.push_back(Block{offset, static_cast<std::uint32_t>(stored.size()), file_size, flags});
  // With no hash table the block still exists, but no name can reach it.
  if (hash_count == 0) return block_index;
  const auto print = core::mpq::hash_mpq_name(name);
  // The mask wraps the index into the table only when hash_count is a power of two; with 16, an
  // index of 37 lands in slot 5. The probe then steps forward, wrapping, until it finds a slot
  // whose block index is 0xFFFFFFFE or above.
  std::uint32_t slot = core::mpq::hash_index(name) & (hash_count - 1);
  while (hashes[slot].block_index < 0xFFFFFFFE) slot = (slot + 1) & (hash_count - 1);
  // The slot stores both name hashes, the block and the locale; the same name added twice fills
  // two slots in probe order, which the lookup tests rely on.
  hashes[slot] = Hash{print.hash_a, print.hash_b, block_index, locale};
  return block_index;
}

std::vector<std::uint8_t> RawArchive::bytes() const {
  // A copy is padded so that an archive never given a file still writes hash_count empty slots.
  auto hash_table = hashes;
  hash_table.resize(hash_count, Hash{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  const std::uint32_t header = version == 1 ? 44 : 32;
  const auto hash_offset = header + static_cast<std::uint32_t>(data.size());
  // Each hash entry takes 16 bytes: with 100 data bytes, version 0 and 16 slots, the hash table
  // starts at 132 and the block table at 388.
  const auto block_offset = hash_offset + 16 * hash_count;
  std::vector<std::uint8_t> out;
  // Fields follow in this order: signature, header size, a zero word, version, shift, the two
  // table offsets and the two counts; version 1 adds three zero words, which is where 44 instead
  // of 32 comes from.
  out.insert(out.end(), {'M', 'P', 'Q', 0x1A});
  put32(out, header);
  put32(out, 0);
  put16(out, version);
  put16(out, shift);
  put32(out, hash_offset);
  put32(out, block_offset);
  put32(out, hash_count);
  put32(out, static_cast<std::uint32_t>(blocks.size()));
  if (version == 1) {
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
  }
  out.insert(out.end(), data.begin(), data.end());
  std::vector<std::uint8_t> table;
  // Each slot is written as hash_a, hash_b, locale, a zero 16-bit field and the block index, 16
  // bytes in all.
  for (const auto& h : hash_table) {
    put32(table, h.hash_a);
    put32(table, h.hash_b);
    put16(table, h.locale);
    put16(table, 0);
    put32(table, h.block_index);
  }
  // The table is encrypted with the key derived from the fixed name "(hash table)"; the block
  // table below uses "(block table)".
  core::mpq::encrypt_mpq_block(table, core::mpq::file_key_hash("(hash table)"));
  out.insert(out.end(), table.begin(), table.end());
  table.clear();
  // Each block is four 32-bit words, 16 bytes, matching the 16-per-entry sizing of the offsets
  // above.
  for (const auto& b : blocks) {
    put32(table, b.offset);
    put32(table, b.compressed_size);
    put32(table, b.file_size);
    put32(table, b.flags);
  }
  core::mpq::encrypt_mpq_block(table, core::mpq::file_key_hash("(block table)"));
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

std::vector<std::uint8_t> zlib_sector(const std::vector<std::uint8_t>& plain) {
  // The buffer holds compressBound bytes plus the leading mask byte; compress2 updates length to
  // the real packed size.
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  std::vector<std::uint8_t> out(length + 1);
  // 0x02 equals COMPRESS_ZLIB, the mask byte that tells a reader which method packed the sector.
  out[0] = 0x02;
  // Uses level 9, the highest.
  compress2(out.data() + 1, &length, plain.data(), static_cast<uLong>(plain.size()), 9);
  out.resize(length + 1);
  return out;
}

std::vector<std::uint8_t> bzip2_sector(const std::vector<std::uint8_t>& plain) {
  // Room for the input plus about 1% plus 700 bytes, above bzip2's documented worst case of 1%
  // plus 600.
  unsigned length = static_cast<unsigned>(plain.size() + plain.size() / 100 + 700);
  std::vector<std::uint8_t> out(length + 1);
  // 0x10 equals COMPRESS_BZIP2.
  out[0] = 0x10;
  // Block size 9, no verbosity and the default work factor; length comes back as the packed size.
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 1), &length,
                           const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                           static_cast<unsigned>(plain.size()), 9, 0, 0);
  out.resize(length + 1);
  return out;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside the string itself, so pattern holds the created folder's
  // name afterwards; a failure throws, so no test runs without its folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path, ec);
}

}  // namespace tarnwick::mpq_test
