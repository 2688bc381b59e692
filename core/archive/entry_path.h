#pragma once
// Turning untrusted archive entry names into paths under the folder being
// unpacked into. Both '/' and '\' separate components; drive and share
// prefixes, a leading separator, ".." anywhere and NUL characters are refused.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tarnwick::core {

// The entry's path under `destination`, or UnsafeEntry carrying the name as the
// archive stores it (backslashes kept). An empty name is refused as well.
Result<std::filesystem::path> join_entry_path(const std::filesystem::path& destination, std::string_view name);

// The ordinary components of an entry name ('.' and empty pieces dropped), or
// nothing when the name holds a prefix, a root, a ".." component or a NUL.
std::optional<std::vector<std::string_view>> entry_components(std::string_view name_with_slashes);

// The name with every '\' turned into '/'.
std::string entry_name_with_slashes(std::string_view name);

}  // namespace tarnwick::core
