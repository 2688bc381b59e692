#pragma once
// Finding the parts of a client folder without regard to letter case (wine
// ignores case, so a client may spell Data, data or DATA).
#include <filesystem>
#include <string_view>

namespace tarnwick::core {

// The entry of `folder` whose name equals `name` ignoring ASCII case (the first
// one listed), else `folder / name` unchanged. Never fails.
std::filesystem::path join_ignoring_case(const std::filesystem::path& folder, std::string_view name);

// True when the two names are equal after folding ASCII capitals only.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace tarnwick::core
