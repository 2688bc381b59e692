/*
 * Opens a path just long enough to fsync it or to start its writeback, and closes the descriptor
 * each time. Open and fsync errors come back as system error codes.
 */
#include "platform/fsync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

std::error_code flush_path(const std::filesystem::path& p, int flags) {
  const int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {errno, std::system_category()};
  std::error_code ec;
  // EINVAL and EROFS from fsync are not reported, so such a descriptor counts as flushed.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ec = {errno, std::system_category()};
  ::close(fd);
  return ec;
}

}  // namespace

std::error_code flush_file(const std::filesystem::path& file) { return flush_path(file, O_RDONLY); }

std::error_code flush_folder(const std::filesystem::path& folder) {
  // An empty folder path means the current folder.
  return flush_path(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

void start_writeback(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // An open failure is silently ignored.
  if (fd < 0) return;
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

}  // namespace platform
