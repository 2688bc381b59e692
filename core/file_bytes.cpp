/*
 * Reads whole files through POSIX calls and hands out per-path write locks inside this process.
 * The two functions share no state: read_file_bytes returns either all of a file's bytes or the
 * system's error code. lock_file_writes maps a path to one of 64 static mutexes, and a writer
 * keeps that lock across its read, change and replace of the file.
 */
#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>

namespace tarnwick::core {

std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // errno is read at once, before any other call can overwrite it.
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  std::string out;
  struct stat st{};
  // The size is only a hint for reserving memory. Files that report a size of 0, and files that
  // are not regular files, are still read until read returns 0.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported as a failure.
      if (errno == EINTR) continue;
      // The code is captured before close, because close may change errno.
      const std::error_code ec(errno, std::system_category());
      ::close(fd);
      return std::unexpected(ec);
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::unique_lock<std::mutex> lock_file_writes(const std::filesystem::path& file) {
  // A fixed set of locks picked by the file's absolute path: nothing to clean
  // up, and two files that share a lock merely wait for each other.
  static std::array<std::mutex, 64> locks;
  std::error_code ec;
  // If the path cannot be made absolute, or cannot be resolved, the next less resolved form is
  // used, so a key is always produced. weakly_canonical resolves the part of the path that exists,
  // so different spellings of one existing file map to the same slot.
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  if (ec) absolute = file;
  std::filesystem::path key = std::filesystem::weakly_canonical(absolute, ec);
  if (ec) key = absolute.lexically_normal();
  // Different files can hash to the same slot. Because these are plain std::mutex, a thread that
  // holds one lock and asks for another could end up locking its own mutex again, which is why
  // writers never nest them.
  const std::size_t slot = std::hash<std::string>{}(key.string()) % locks.size();
  return std::unique_lock<std::mutex>(locks[slot]);
}

}  // namespace tarnwick::core
