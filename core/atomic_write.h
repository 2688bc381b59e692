#pragma once
// Replacing a file's whole content so that readers see the old or the new
// content, never a part-written file.
#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace tarnwick::core {

// Writes `<target>.partial`, flushes it, gives it the target's mode, renames it
// over the target and flushes the folder. A target that is a symbolic link is
// followed: the file it points at is replaced (beside it) and the link stays.
// Every error is Io.
Result<void> write_atomically(const std::filesystem::path& target, std::string_view bytes);

// The pieces, for writers that name their temporary file differently.
// Writes the bytes to `file` (created or truncated) and flushes them to disk.
Result<void> write_and_flush(const std::filesystem::path& file, std::string_view bytes);
// Renames `from` over `to` and flushes the folder holding `to`.
Result<void> rename_and_flush(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tarnwick::core
