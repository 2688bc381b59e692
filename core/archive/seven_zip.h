#pragma once
// 7z unpacking: libarchive reads the archive; our step forms each entry's path
// and writes the folder or file. Entries with data come in block order, then
// the entries that lie in no block (empty files and folders).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "core/archive/budget.h"
#include "core/archive/unpack.h"
#include "core/error.h"

namespace tarnwick::core {

struct SevenZipEntry {
  std::string name;  // as stored ('\' and '/' both separate)
  bool directory = false;
  std::uint64_t size = 0;
  // Windows file times (100 ns since 1601-01-01 UTC), 0 when not stored.
  std::uint64_t accessed = 0;
  std::uint64_t modified = 0;
  std::uint64_t created = 0;
};

// The whole step for one entry. Success lets the walk go on; an error is the
// 7z reader's error text, which ends the walk. Bytes written are counted
// against the budget when one is given.
std::expected<void, std::string> extract_7z_entry(const std::filesystem::path& destination,
                                                  const SevenZipEntry& entry, const EntryBytes& bytes,
                                                  UnpackBudget* budget);

// Unpacks a 7z archive under the canonical destination; every failure is SevenZip.
Result<void> extract_7z(std::span<const std::uint8_t> bytes, const std::filesystem::path& destination,
                        UnpackBudget& budget);

// The largest dictionary (or model memory) any coder of the archive declares,
// read from its headers; nothing when the headers can't be read this way.
std::optional<std::uint64_t> seven_zip_largest_dictionary(std::span<const std::uint8_t> bytes,
                                                          std::uint64_t max_header_size);

}  // namespace tarnwick::core
