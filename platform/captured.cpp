// Running a program with its output captured, under a time limit.
#include "platform/captured.h"

#include "platform/piped.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>


namespace platform {
namespace {

// Reads errno, so it must be called right after the failing call.
std::error_code last_error() { return {errno, std::system_category()}; }

// Sole owner of one descriptor, closed when reset or destroyed; copying is deleted so no
// descriptor is closed twice.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Reads what is there without blocking; false at end of file.
bool drain(Fd& fd, std::string& into) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // EINTR retries the read; EAGAIN means nothing more is there for now, and the descriptor stays
    // open.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // End of file or any other read error closes the descriptor; its -1 is then ignored by poll
    // and skipped by later rounds.
    fd.reset();
    return false;
  }
}

}  // namespace

std::expected<CapturedRun, std::error_code> run_captured(const std::vector<std::string>& argv,
                                                         std::chrono::milliseconds limit) {
  if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  auto child = spawn_piped(argv, {}, {});
  if (!child) return std::unexpected(child.error());
  const pid_t pid = child->pid;
  Fd out_read(child->out.release()), err_read(child->err.release());
  // The process's own descriptor tells when it exits, even while something
  // it started keeps the pipes open.
  Fd exited(child->pidfd.release());

  CapturedRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool gone = false;
  for (;;) {
    // The loop ends once the process has exited or every descriptor has closed.
    if (gone || (exited.fd < 0 && out_read.fd < 0 && err_read.fd < 0)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Past the deadline the whole process group is killed, since a negative pid names the group.
    if (left.count() <= 0) {
      run.timed_out = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    std::array<pollfd, 3> fds{{{out_read.fd, POLLIN, 0}, {err_read.fd, POLLIN, 0}, {exited.fd, POLLIN, 0}}};
    // Waits at most one second per round, e.g. 2500 ms left gives a 1000 ms wait.
    if (::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 1000))) < 0 && errno != EINTR) {
      break;
    }
    if (fds[0].revents && out_read.fd >= 0) drain(out_read, run.out);
    if (fds[1].revents && err_read.fd >= 0) drain(err_read, run.err);
    // After the exit, one last drain collects what is already buffered; a descendant that holds
    // the pipes open can't keep the loop waiting.
    if (fds[2].revents) {
      gone = true;
      if (out_read.fd >= 0) drain(out_read, run.out);
      if (err_read.fd >= 0) drain(err_read, run.err);
    }
  }
  int status = 0;
  // Reaps the child, also after a kill, so that its raw status can be returned.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  run.wait_status = status;
  return run;
}

}  // namespace platform
