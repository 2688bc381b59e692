#pragma once
// Setting files aside: a client file that belongs to something else is never
// deleted; it is renamed to end in ".backup" (or ".backup-<n>"), which the
// game doesn't load, and renaming it back restores it.
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"

namespace tarnwick::core::mods {

// Renames each listed file within its folder to the first free name of
// `<name>.backup`, `<name>.backup-1`, ... (any letter case counts as taken).
// Nothing is ever replaced: a name taken meanwhile moves on to the next.
// The first failure ends the call (Io with the file); earlier renames stand.
Result<void> set_aside_files(const std::filesystem::path& client, const std::vector<std::string>& paths);

}  // namespace tarnwick::core::mods
