#pragma once
// Reading a whole file, and serialising this process's writers of one file.
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "core/error.h"

namespace tarnwick::core {

// The file's bytes; errors are the system's (ENOENT for a missing file).
std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& file);

// Held while a file is read, changed and replaced, so that two writers of the
// same file in this process never overlap (the later one sees the earlier
// one's result). Writers hold one such lock at a time and never nest them.
std::unique_lock<std::mutex> lock_file_writes(const std::filesystem::path& file);

}  // namespace tarnwick::core
