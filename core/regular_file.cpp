#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/digest.h"

namespace tarnwick::core {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

Error not_regular(const std::filesystem::path& file, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Error::io(file, std::make_error_code(std::errc::is_a_directory));
  return Error::io(file, std::string("not a regular file"));
}

// Opens a regular file for reading; refuses anything else before opening it.
Result<int> open_regular(const std::filesystem::path& file, struct stat& st) {
  if (::stat(file.c_str(), &st) != 0) return std::unexpected(Error::io(file, last_error()));
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular(file, st));
  // O_NONBLOCK: should the file have been swapped for a FIFO since the check,
  // the open can't hang; the check below then refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(Error::io(file, last_error()));
  if (::fstat(fd, &st) != 0) {
    Error e = Error::io(file, last_error());
    ::close(fd);
    return std::unexpected(std::move(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(not_regular(file, st));
  }
  return fd;
}

// Calls `sink` with each piece read; returns an error when a read fails.
template <typename Sink>
Result<void> read_all(int fd, const std::filesystem::path& file, Sink&& sink) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::unexpected(Error::io(file, last_error()));
    }
    sink(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& file) {
  struct stat st{};
  auto fd = open_regular(file, st);
  if (!fd) return std::unexpected(fd.error());
  std::string content;
  if (st.st_size > 0) content.reserve(static_cast<std::size_t>(st.st_size));
  auto r = read_all(*fd, file, [&](std::string_view piece) { content.append(piece); });
  ::close(*fd);
  if (!r) return std::unexpected(r.error());
  return content;
}

Result<std::string> hash_regular_file(const std::filesystem::path& file) {
  struct stat st{};
  auto fd = open_regular(file, st);
  if (!fd) return std::unexpected(fd.error());
  Sha256 digest;
  auto r = read_all(*fd, file, [&](std::string_view piece) { digest.update(piece); });
  ::close(*fd);
  if (!r) return std::unexpected(r.error());
  return digest.finish_hex();
}

}  // namespace tarnwick::core
