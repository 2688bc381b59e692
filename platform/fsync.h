#pragma once
// Flushing files and folders to disk.
#include <filesystem>
#include <system_error>

namespace platform {

// fsync on an open descriptor of the file.
std::error_code flush_file(const std::filesystem::path& file);
// fsync on the folder, so that a rename inside it is on disk.
std::error_code flush_folder(const std::filesystem::path& folder);
// Starts writing the file's data to disk without waiting for it, so that a
// later rename over another file or a flush has less to wait for. Best
// effort: a file that can't be opened is left alone.
void start_writeback(const std::filesystem::path& file);

}  // namespace platform
