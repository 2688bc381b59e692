#pragma once
// A zip reader over bytes in memory: the central directory (ZIP64 included),
// entry names and attributes, and the decoded bytes of an entry (stored,
// DEFLATE, Deflate64, bzip2, LZMA), checked against the declared size and the
// CRC-32 as they are read.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::core {

struct ZipEntryInfo {
  // The central directory's name bytes, or the name of an Info-ZIP Unicode
  // Path field (0x7075) whose CRC-32 matches them and which is valid UTF-8.
  std::string name_bytes;
  std::uint16_t made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t external_attributes = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_offset = 0;
};

struct ZipDirectory {
  std::vector<ZipEntryInfo> entries;
  std::uint64_t archive_offset = 0;  // bytes before the first local header (self-extractors, prepended data)
};

// Reads the end record and the central directory. Refuses an archive that
// declares more than `max_entries` entries. Errors are the reader's texts.
std::expected<ZipDirectory, std::string> read_zip_directory(std::span<const std::uint8_t> bytes,
                                                            std::uint64_t max_entries);

// The decoded bytes of one entry.
class ZipEntryReader {
 public:
  virtual ~ZipEntryReader() = default;
  // Up to out.size() bytes; 0 at the end. Fails on corrupt data, on more bytes
  // than declared ("File is larger than its declared uncompressed size") and,
  // at the end, on a CRC-32 that differs ("Invalid checksum").
  virtual std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) = 0;
};

// Opens an entry for reading. An encrypted entry, an unknown method and a bad
// local header fail here; so does an LZMA entry whose dictionary is larger
// than `max_dictionary` bytes. A DEFLATE entry that declares at most that
// many bytes (and no more than 64 MiB) is inflated whole here when it can be;
// a damaged one is read as a stream, so that its failure is found and told
// where the stream meets it.
std::expected<std::unique_ptr<ZipEntryReader>, std::string> open_zip_entry(std::span<const std::uint8_t> bytes,
                                                                           const ZipDirectory& directory,
                                                                           const ZipEntryInfo& entry,
                                                                           std::uint64_t max_dictionary);

// The entry's external attributes read as a Unix mode, when they give one.
std::optional<std::uint32_t> zip_unix_mode(const ZipEntryInfo& entry);
bool zip_entry_is_symlink(const ZipEntryInfo& entry);

// The entry's name as text: its bytes when they are UTF-8, else code page 437.
std::string zip_entry_name(const ZipEntryInfo& entry);

std::string decode_cp437(std::string_view bytes);

}  // namespace tarnwick::core
