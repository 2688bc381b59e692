#pragma once
// Opening MPQ archives of the game's own generation (format versions 0 and 1,
// header at offset 0, offsets below 4 GiB), from a file or from bytes in
// memory, and finding a file's entry by name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "core/mpq/hash.h"

namespace tarnwick::core::mpq {

inline constexpr std::uint32_t HASH_ENTRY_EMPTY = 0xFFFFFFFF;
inline constexpr std::uint32_t HASH_ENTRY_DELETED = 0xFFFFFFFE;

// Block flags the reader looks at.
inline constexpr std::uint32_t FILE_EXISTS = 0x80000000;
inline constexpr std::uint32_t FILE_DELETE_MARKER = 0x02000000;
inline constexpr std::uint32_t FILE_SINGLE_UNIT = 0x01000000;
inline constexpr std::uint32_t FILE_FIX_KEY = 0x00020000;
inline constexpr std::uint32_t FILE_ENCRYPTED = 0x00010000;
inline constexpr std::uint32_t FILE_COMPRESS = 0x00000200;
inline constexpr std::uint32_t FILE_IMPLODE = 0x00000100;
inline constexpr std::uint32_t FILE_PATCH = 0x00100000;
inline constexpr std::uint32_t FILE_UNSUPPORTED_HIGH = 0x20000000;

// The most entries a hash or block table may have (16 MiB of table).
inline constexpr std::uint32_t MAX_TABLE_ENTRIES = 0x100000;
// The size of the archive's read buffer.
inline constexpr std::size_t READ_BUFFER_SIZE = 16384;

// A hash-table entry as kept in memory (locale and platform dropped).
struct MpqHashEntry {
  std::uint32_t hash_a = 0;
  std::uint32_t hash_b = 0;
  std::uint32_t block_index = HASH_ENTRY_EMPTY;
};

// A block-table entry, as it is on disk.
struct MpqBlockEntry {
  std::uint32_t offset = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t file_size = 0;
  std::uint32_t flags = 0;
};

// The result of a name lookup: the hash slot and its block.
struct MpqEntry {
  std::uint32_t hash_a = 0;
  std::uint32_t hash_b = 0;
  std::uint32_t block_index = 0;
  std::uint32_t offset = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t file_size = 0;
  std::uint32_t flags = 0;
};

// Where an archive's bytes come from: an open file read through a 16 KiB
// buffer, or a byte image in memory.
class MpqSource {
 public:
  MpqSource() = default;
  MpqSource(MpqSource&& other) noexcept;
  MpqSource& operator=(MpqSource&& other) noexcept;
  MpqSource(const MpqSource&) = delete;
  MpqSource& operator=(const MpqSource&) = delete;
  ~MpqSource();

  static MpqSource from_file(int fd);
  static MpqSource from_bytes(std::vector<std::uint8_t> bytes);

  bool in_memory() const { return fd_ < 0; }
  // Reads exactly out.size() bytes at `offset`; an early end gives
  // std::errc::io_error wrapped as `unexpected_eof()`.
  std::error_code read_at(std::uint64_t offset, std::span<std::uint8_t> out);
  // The source's size (the file's end).
  std::expected<std::uint64_t, std::error_code> size() const;

 private:
  std::error_code fill(std::uint64_t offset, std::span<std::uint8_t> out);

  int fd_ = -1;
  std::vector<std::uint8_t> memory_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t buffer_start_ = 0;
  std::size_t buffer_length_ = 0;
};

// The error code a read gives when the source ends before the bytes asked for.
std::error_code unexpected_eof();

// An open archive. It has one owner; reading changes its source's buffer.
struct MpqArchive {
  // Where reads stand: 32 or 44 right after opening, nothing after a failed read.
  std::optional<std::uint64_t> position;
  std::filesystem::path path;
  std::vector<MpqHashEntry> hash_table;
  std::vector<MpqBlockEntry> block_table;
  MpqSource reader;
  std::uint64_t file_size = 0;
  std::uint64_t sector_size = 0;
};

// Opens the archive file at `path`.
Result<MpqArchive> open_mpq(const std::filesystem::path& path);
// Opens an archive whose bytes are in memory; `name` stands for its path in
// every message.
Result<MpqArchive> open_mpq_bytes(std::filesystem::path name, std::vector<std::uint8_t> bytes);

// The first hash slot in probe order whose hashes match `name`, when its block
// exists (the caller treats the deletion marker).
std::optional<MpqEntry> find_mpq_entry(const MpqArchive& archive, std::string_view name);

// Exactly `length` bytes of the source from `offset`.
Result<std::vector<std::uint8_t>> read_archive_bytes(MpqArchive& archive, std::uint64_t offset, std::uint64_t length);
// The same into a buffer the caller owns (out.size() bytes).
Result<void> read_archive_into(MpqArchive& archive, std::uint64_t offset, std::span<std::uint8_t> out);

// The decrypted bytes of the hash or block table. `word` is "hash" or "block",
// `key_name` "(hash table)" or "(block table)".
Result<std::vector<std::uint8_t>> read_mpq_table(MpqArchive& archive, std::string_view word, std::uint32_t offset,
                                                 std::uint32_t entries, std::string_view key_name);

std::vector<MpqHashEntry> compact_hash_table(std::span<const std::uint8_t> table);
std::vector<MpqBlockEntry> copy_block_table(std::span<const std::uint8_t> table);

// Errors of case Mpq naming the archive; the file variants put the file's
// name (bytes as UTF-8, invalid sequences replaced) and ": " before the text.
Error mpq_error(const std::filesystem::path& archive, std::string_view reason);
Error mpq_file_error(const std::filesystem::path& archive, std::string_view file, std::string_view text);
// An early end becomes "is cut short"; anything else an Io error.
Error mpq_io_error(const std::filesystem::path& archive, std::error_code ec);

}  // namespace tarnwick::core::mpq
