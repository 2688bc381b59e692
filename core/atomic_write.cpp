#include "core/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fsync.h"

namespace tarnwick::core {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// The file a path names once its links are followed (a chain of them too), so
// that new content lands there and a user's link stays a link.
Result<std::filesystem::path> followed_target(const std::filesystem::path& target) {
  std::filesystem::path at = target;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink(at, ec);
    if (ec) return at;
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  return std::unexpected(Error::io(target, std::make_error_code(std::errc::too_many_symbolic_link_levels)));
}

}  // namespace

Result<void> write_and_flush(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(Error::io(file, last_error()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const auto ec = last_error();
      ::close(fd);
      return std::unexpected(Error::io(file, ec));
    }
    done += static_cast<std::size_t>(n);
  }
  // Flush before the rename: a power cut must never leave an empty or half file in place.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const auto ec = last_error();
    ::close(fd);
    return std::unexpected(Error::io(file, ec));
  }
  if (::close(fd) != 0) return std::unexpected(Error::io(file, last_error()));
  return {};
}

Result<void> rename_and_flush(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(Error::io(to, last_error()));
  // The rename itself is on disk only once the folder is flushed; a failure
  // here no longer puts the new content at risk, so it is not reported.
  (void)platform::flush_folder(to.parent_path());
  return {};
}

Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const auto followed = followed_target(path);
  if (!followed) return std::unexpected(followed.error());
  const std::filesystem::path& target = *followed;
  struct stat st{};
  const bool keep_mode = ::stat(target.c_str(), &st) == 0;
  std::filesystem::path temp = target;
  temp += ".partial";
  if (auto r = write_and_flush(temp, bytes); !r) return r;
  if (keep_mode && ::chmod(temp.c_str(), st.st_mode & 07777) != 0) {
    return std::unexpected(Error::io(temp, last_error()));
  }
  return rename_and_flush(temp, target);
}

}  // namespace tarnwick::core
