#pragma once
// Unpacking addon and mod archives (zip, 7z, RAR, tar.gz) held in memory into
// a folder that exists, as a rule a fresh staging folder. Entry names are
// never trusted; nothing is written outside the folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/archive/budget.h"
#include "core/archive/kind.h"
#include "core/error.h"

namespace tarnwick::core {

// Unpacks every entry the rules keep, in archive order, under `destination`
// (made canonical first; a failure there is Io naming it as passed). The first
// failure ends the call; what was written stays, for the caller to remove.
Result<void> extract_archive(std::span<const std::uint8_t> bytes, const std::filesystem::path& destination);
Result<void> extract_archive(std::span<const std::uint8_t> bytes, const std::filesystem::path& destination,
                             const UnpackLimits& limits);
inline Result<void> extract_archive(std::string_view bytes, const std::filesystem::path& destination) {
  return extract_archive(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), destination);
}

// A source of an entry's bytes: up to out.size() bytes, 0 at the end.
using EntryBytes = std::function<std::expected<std::size_t, std::string>(std::span<std::uint8_t> out)>;

// Writes one entry's file: makes its parent folders, creates or truncates the
// file and copies the bytes through one 8 KiB buffer, counting them against
// the budget when one is given. Every failure but the budget's is Io (the
// parent's path when it can't be made, else the entry's path).
Result<void> write_entry_file(const std::filesystem::path& path, const EntryBytes& bytes, UnpackBudget* budget);

// Makes a folder with every missing parent; an existing file in the way is Io.
Result<void> make_folders(const std::filesystem::path& path);

}  // namespace tarnwick::core
