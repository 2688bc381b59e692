#pragma once
// An export file opened for reading: mapped into memory with its zip
// directory read, and entries read whole up to a cap.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/archive/zip.h"
#include "core/error.h"
#include "core/transfer/manifest.h"

namespace tarnwick::core {

// Entries are read only this far, whatever size they declare.
inline constexpr std::uint64_t MANIFEST_CAP = 16ull << 20;
inline constexpr std::uint64_t SAVED_FILE_CAP = 256ull << 20;

class ExportFile {
 public:
  ExportFile() = default;
  ExportFile(ExportFile&& other) noexcept;
  ExportFile& operator=(ExportFile&& other) noexcept;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  ~ExportFile();

  // Opens and maps the file (Io naming it) and reads its zip directory (Zip).
  static Result<ExportFile> open(const std::filesystem::path& path);
  // Reads the directory of bytes the caller keeps alive (Zip on failure).
  static Result<ExportFile> over(std::span<const std::uint8_t> bytes);

  const ZipDirectory& directory() const { return directory_; }
  // The whole decoded entry, its size and CRC-32 checked; more than `cap`
  // bytes fail. Errors are the zip reader's texts.
  std::expected<std::string, std::string> read(const ZipEntryInfo& entry, std::uint64_t cap) const;

 private:
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  Result<void> read_directory();
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  ZipDirectory directory_;
};

// The relative path of an entry that is a saved settings file:
// WTF/Account/<account>/SavedVariables/<name> or
// WTF/Account/<account>/<realm>/<character>/SavedVariables/<name>, the fixed
// parts in any letter case, the name ending in .lua or .lua.bak. Names with an
// empty, "." or ".." part, or a part holding NUL, ':' or '\', give none.
std::optional<std::filesystem::path> saved_file_of_entry(std::string_view name);

// The manifest of an opened export (`path` names it in errors): its entry
// "addons.toml" read, parsed and of version 1.
Result<ExportManifest> read_manifest_entry(const ExportFile& file, const std::filesystem::path& path);

// The reason an entry over its cap gives.
std::string over_cap_text(std::uint64_t cap);

}  // namespace tarnwick::core
