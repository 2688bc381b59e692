#pragma once
// Reading a file, or a byte range of it, out of an open MPQ archive: files in
// sectors or as a single unit, stored plain or compressed with zlib or bzip2
// (one method per sector), encrypted with or without the adjusted key.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/mpq/archive.h"

namespace tarnwick::core::mpq {

// The most bytes one read gives (and the largest single-unit file).
inline constexpr std::uint64_t MAX_READ_SIZE = 0x10000000;
inline constexpr std::uint64_t WHOLE_FILE = std::numeric_limits<std::uint64_t>::max();

// The bytes of `name` from `start` up to `end` (excluded) or the file's end,
// whichever comes first; nothing when the archive does not hold the file.
// Whole-file reads pass 0 and WHOLE_FILE.
Result<std::optional<std::vector<std::uint8_t>>> read_mpq_file(MpqArchive& archive, std::string_view name,
                                                               std::uint64_t start = 0,
                                                               std::uint64_t end = WHOLE_FILE);

// An open archive lent to the readers one read at a time, with a hook called
// once before each file read (failed reads included), by which a scan counts
// its progress. A plain archive converts to an access that counts nothing.
class ArchiveAccess {
 public:
  ArchiveAccess(MpqArchive& archive) : archive_(&archive) {}  // NOLINT(google-explicit-constructor)
  ArchiveAccess(MpqArchive& archive, std::function<void()> count_read)
      : archive_(&archive), count_read_(std::move(count_read)) {}

  MpqArchive& archive() const { return *archive_; }
  // Counts the read, then reads as read_mpq_file does.
  Result<std::optional<std::vector<std::uint8_t>>> read_file(std::string_view name, std::uint64_t start = 0,
                                                             std::uint64_t end = WHOLE_FILE) const {
    if (count_read_) count_read_();
    return read_mpq_file(*archive_, name, start, end);
  }

 private:
  MpqArchive* archive_;
  std::function<void()> count_read_;
};

// The single-unit branch of read_mpq_file; `start` and `end` are already
// clamped to the file's size.
Result<std::vector<std::uint8_t>> read_single_unit(MpqArchive& archive, const MpqEntry& entry, bool encrypted,
                                                   std::uint32_t key, std::string_view name, std::uint64_t start,
                                                   std::uint64_t end);

// One compressed sector (mask byte first) to exactly `expected` bytes, or the
// reason it can't be.
std::expected<std::vector<std::uint8_t>, std::string> decompress_sector(std::span<const std::uint8_t> stored,
                                                                        std::uint64_t expected);

std::vector<std::uint64_t> widen_sector_offsets(std::span<const std::uint32_t> offsets);

// The names of a "(listfile)": pieces between '\n', '\r' and ';', valid UTF-8
// only, trimmed of white space, empty ones dropped, in file order.
std::vector<std::string> split_listfile(std::span<const std::uint8_t> bytes);

}  // namespace tarnwick::core::mpq
