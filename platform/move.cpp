// Moving a file by rename, with a flushed copy across file systems.
#include "platform/move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fsync.h"

namespace platform {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// Writes the whole of `in` into `out` from its start.
std::error_code copy_contents(int in, int out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      done += w;
    }
  }
}

// Copies `from` to `temporary` with its permission bits and flushes it.
std::error_code copy_flushed(const std::filesystem::path& from, const std::filesystem::path& temporary) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_error();
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const auto ec = last_error();
    ::close(in);
    return ec;
  }
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    const auto ec = last_error();
    ::close(in);
    return ec;
  }
  // A torn copy left by an earlier move may hold other permissions.
  std::error_code ec;
  if (::fchmod(out, st.st_mode & 07777) != 0) ec = last_error();
  if (!ec) ec = copy_contents(in, out);
  if (!ec && ::fsync(out) != 0) ec = last_error();
  if (::close(out) != 0 && !ec) ec = last_error();
  ::close(in);
  return ec;
}

}  // namespace

std::error_code move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return last_error();

  auto temporary = to;
  temporary += moving_suffix;
  if (auto ec = copy_flushed(from, temporary)) {
    ::unlink(temporary.c_str());
    return ec;
  }
  if (::rename(temporary.c_str(), to.c_str()) != 0) {
    const auto ec = last_error();
    ::unlink(temporary.c_str());
    return ec;
  }
  if (auto ec = flush_folder(to.parent_path())) return ec;
  if (::unlink(from.c_str()) != 0) return last_error();
  return {};
}

}  // namespace platform
