#pragma once
// Serialising this process's writers of one file.
#include <filesystem>
#include <mutex>

namespace tarnwick::core {

// Held while a file is read, changed and replaced, so that two writers of the
// same file in this process never overlap (the later one sees the earlier
// one's result). Writers hold one such lock at a time and never nest them.
std::unique_lock<std::mutex> lock_file_writes(const std::filesystem::path& file);

}  // namespace tarnwick::core
