#pragma once
// MPQ fixtures written at test time by StormLib, an independent MPQ
// implementation, and StormLib's own reading of them for cross-checks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::mpq_test {

// Compression masks as StormLib takes them.
inline constexpr std::uint32_t COMPRESS_ZLIB = 0x02;
inline constexpr std::uint32_t COMPRESS_PKWARE = 0x08;
inline constexpr std::uint32_t COMPRESS_BZIP2 = 0x10;
inline constexpr std::uint32_t COMPRESS_SPARSE = 0x20;
inline constexpr std::uint32_t COMPRESS_LZMA = 0x12;
// The sector-checksum flag (our reader ignores it).
inline constexpr std::uint32_t SECTOR_CRC = 0x04000000;

struct MpqFixtureFile {
  std::string name;
  std::vector<std::uint8_t> data;
  std::uint32_t flags = 0;        // MPQ_FILE_* bits (exists is added by StormLib)
  std::uint32_t compression = 0;  // mask for compressed files
  std::uint16_t locale = 0;
};

struct MpqFixtureOptions {
  std::uint32_t format_version = 0;  // 0 to 3, the header's version field
  std::uint32_t max_files = 64;      // hash table size is the next power of two
  std::uint32_t sector_size = 4096;
  bool listfile = true;
};

// Writes the archive; gives an error text on failure.
std::optional<std::string> write_mpq(const std::filesystem::path& path, const std::vector<MpqFixtureFile>& files,
                                     const MpqFixtureOptions& options = {});
// Removes a file (its hash slot becomes a deleted slot).
bool storm_remove(const std::filesystem::path& path, const std::string& name, std::uint16_t locale = 0);

// The bytes StormLib reads of [start, end) of `name` in `locale`, nothing when
// it can't open or read it.
std::optional<std::vector<std::uint8_t>> storm_read(const std::filesystem::path& path, const std::string& name,
                                                    std::uint16_t locale = 0, std::uint64_t start = 0,
                                                    std::uint64_t end = UINT64_MAX);
// The block index StormLib gives the file it opens for `name` in `locale`.
std::optional<std::uint32_t> storm_block_index(const std::filesystem::path& path, const std::string& name,
                                               std::uint16_t locale);
// Whether StormLib opens the archive at all.
bool storm_opens(const std::filesystem::path& path);

// Bytes that compress well but not trivially (pseudo-random words).
std::vector<std::uint8_t> sample_bytes(std::size_t size, std::uint32_t seed);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// An archive put together byte by byte, for damage no writer would make.
// File data follows the header; the hash table and then the block table
// (encrypted as the format wants) follow the data.
struct RawArchive {
  std::uint16_t version = 0;
  std::uint16_t shift = 3;
  std::uint32_t hash_count = 16;
  std::vector<std::uint8_t> data;
  struct Hash {
    std::uint32_t hash_a, hash_b, block_index;
    std::uint16_t locale = 0;
  };
  std::vector<Hash> hashes;  // filled to hash_count with empty slots
  struct Block {
    std::uint32_t offset, compressed_size, file_size, flags;
  };
  std::vector<Block> blocks;

  // Appends `stored` as a file's data, adds its block and its hash slot (by
  // the format's probing); gives the block index.
  std::uint32_t add(const std::string& name, const std::vector<std::uint8_t>& stored, std::uint32_t file_size,
                    std::uint32_t flags, std::uint16_t locale = 0);
  std::vector<std::uint8_t> bytes() const;
};

// A zlib or bzip2 sector (mask byte first).
std::vector<std::uint8_t> zlib_sector(const std::vector<std::uint8_t>& plain);
std::vector<std::uint8_t> bzip2_sector(const std::vector<std::uint8_t>& plain);

// A fresh folder under the system's temporary folder, removed at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

}  // namespace tarnwick::mpq_test
