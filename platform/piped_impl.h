#pragma once
// The template part of platform/piped.h.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace platform {

template <class Line, class Stop>
ReadEnd read_lines(int fd, int exited, Line&& line, Stop&& stop, std::error_code& error) {
  std::string pending;
  char buffer[8192];
  bool gone = false;
  // Hands over every whole line; false when `line` asked to end.
  auto split = [&]() {
    std::size_t start = 0;
    for (;;) {
      const auto end = pending.find('\n', start);
      if (end == std::string::npos) break;
      std::string_view text(pending.data() + start, end - start);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (!line(text)) return false;
      start = end + 1;
    }
    pending.erase(0, start);
    return true;
  };
  auto last = [&](ReadEnd end) {
    if (!pending.empty()) {
      std::string_view text(pending);
      if (text.back() == '\r') text.remove_suffix(1);
      if (!line(text)) return ReadEnd::Stopped;
    }
    return end;
  };
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      pending.append(buffer, static_cast<std::size_t>(n));
      if (!split()) return ReadEnd::Stopped;
      continue;
    }
    if (n == 0) return last(ReadEnd::Eof);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = std::error_code(errno, std::system_category());
      return ReadEnd::Failed;
    }
    // Nothing to read now. Once the child is gone and its pipe drained, a
    // descendant that kept the pipe open no longer holds the reader back.
    if (gone) return last(ReadEnd::Exited);
    if (stop()) return ReadEnd::Stopped;
    pollfd fds[2] = {{fd, POLLIN, 0}, {exited, POLLIN, 0}};
    const int rc = ::poll(fds, exited >= 0 ? 2 : 1, 100);
    if (rc < 0 && errno != EINTR) {
      error = std::error_code(errno, std::system_category());
      return ReadEnd::Failed;
    }
    if (rc > 0 && exited >= 0 && (fds[1].revents & POLLIN)) gone = true;
  }
}

}  // namespace platform
