#pragma once
// Moving a file to another path, on one file system or across two.
#include <filesystem>
#include <system_error>

namespace platform {

// The suffix of the copy a move across file systems writes before it
// replaces the target.
inline constexpr const char* moving_suffix = ".tarnwick-moving";

// Renames `from` to `to`, replacing `to`. When the two lie on different file
// systems (EXDEV), copies `from` to `<to>.tarnwick-moving`, flushes it,
// renames it over `to`, flushes the folder and only then removes `from`; a
// copy that fails part-way leaves `to` as it was and `from` in place, with
// the half copy removed. The error is the first failing step's.
std::error_code move_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
