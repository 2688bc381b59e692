/*
 * FileReader keeps one 8 KiB window of the file, given by its file offset, length and read
 * position, and refills it with pread at the window's end; MemoryReader only moves an offset over
 * a span it does not own.
 */
#include "lumenplate/byte_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumenplate {

std::unique_ptr<FileReader> FileReader::open(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<FileReader>(new FileReader(fd));
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Moves the window to just past the bytes already held and fills it. It returns false at end of
// file or on an error, whose errno stays in error_, and an interrupted read is retried.
bool FileReader::refill() {
  buffer_start_ += buffer_len_;
  buffer_len_ = 0;
  buffer_pos_ = 0;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(buffer_start_));
    if (got < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    buffer_len_ = static_cast<std::size_t>(got);
    return got > 0;
  }
}

std::size_t FileReader::read(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (buffer_pos_ == buffer_len_ && !refill()) break;
    const std::size_t take = std::min(n - done, buffer_len_ - buffer_pos_);
    std::memcpy(out + done, buffer_.data() + buffer_pos_, take);
    buffer_pos_ += take;
    done += take;
  }
  return done;
}

bool FileReader::seek(std::uint64_t offset) {
  // pread takes a signed off_t, so larger offsets are refused.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  // A target inside the window, its end included, keeps the buffered bytes, so seek(0) after
  // reading a header costs no new read.
  if (offset >= buffer_start_ && offset <= buffer_start_ + buffer_len_) {
    buffer_pos_ = static_cast<std::size_t>(offset - buffer_start_);
    return true;
  }
  // Start an empty buffer at the new offset; the next read fills it.
  buffer_start_ = offset;
  buffer_len_ = 0;
  buffer_pos_ = 0;
  return true;
}

std::size_t MemoryReader::read(std::uint8_t* out, std::size_t n) {
  if (pos_ >= bytes_.size()) return 0;
  // At most the bytes left before the span's end.
  const std::size_t take = std::min<std::uint64_t>(n, bytes_.size() - pos_);
  std::memcpy(out, bytes_.data() + pos_, take);
  pos_ += take;
  return take;
}

bool MemoryReader::seek(std::uint64_t offset) {
  pos_ = offset;  // reading past the end just gives nothing
  return true;
}

}  // namespace lumenplate
