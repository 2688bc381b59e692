#include "core/write_lock.h"

#include <array>
#include <functional>
#include <string>

namespace tarnwick::core {

std::unique_lock<std::mutex> lock_file_writes(const std::filesystem::path& file) {
  // A fixed set of locks picked by the file's absolute path: nothing to clean
  // up, and two files that share a lock merely wait for each other.
  static std::array<std::mutex, 64> locks;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  if (ec) absolute = file;
  std::filesystem::path key = std::filesystem::weakly_canonical(absolute, ec);
  if (ec) key = absolute.lexically_normal();
  const std::size_t slot = std::hash<std::string>{}(key.string()) % locks.size();
  return std::unique_lock<std::mutex>(locks[slot]);
}

}  // namespace tarnwick::core
