#pragma once
// Restoring the saved settings files of an export into a client: every file
// is read and checked first, and only then written, each through a sibling
// renamed over its target.
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/error.h"

namespace tarnwick::core {

// Where a target is written before the rename: its extension replaced by
// "partial" (Foo.lua -> Foo.partial, Foo.lua.bak -> Foo.lua.partial, .lua ->
// .lua.partial).
std::filesystem::path restore_sibling_path(const std::filesystem::path& target);

// Writes each of `saved_files` (relative paths as the import preview gives
// them) from the export at `path` into the client folder, reusing its
// folders whatever their letter case. A damaged or missing entry fails before
// any target changes; a later failure leaves the files before it restored.
// Returns the number of files written.
Result<std::uint64_t> restore_saved_files(const std::filesystem::path& path,
                                          std::span<const std::filesystem::path> saved_files,
                                          const std::filesystem::path& client);

}  // namespace tarnwick::core
