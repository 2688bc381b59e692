#pragma once
// Flushing files and folders to disk.
#include <filesystem>
#include <system_error>

namespace platform {

// fsync on an open descriptor of the file.
std::error_code flush_file(const std::filesystem::path& file);
// fsync on the folder, so that a rename inside it is on disk.
std::error_code flush_folder(const std::filesystem::path& folder);

}  // namespace platform
