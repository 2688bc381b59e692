#pragma once
// A child whose standard output and error come back through pipes, in a
// process group of its own that is ended as one when its handle goes.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process.h"

namespace platform {

struct PipedChild {
  pid_t pid = -1;
  UniqueFd pidfd;
  UniqueFd out;  // the read ends, non-blocking
  UniqueFd err;
};

// Starts `argv` (argv[0] looked up in PATH when it holds no slash) in `cwd`
// with `env` (NAME=value) added to the inherited environment, standard input
// on /dev/null, and standard output and error on pipes. The child leads a
// new process group. A program that can't be started gives the system's error.
std::expected<PipedChild, std::error_code> spawn_piped(const std::vector<std::string>& argv,
                                                       const std::filesystem::path& cwd,
                                                       const std::vector<std::string>& env);

// Owns a started child: when dropped before `reap` took its status, its whole
// process group is ended and the child reaped. While it is held, the group
// is also killed when the program ends through exit or quick_exit.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid);
  ~ChildGuard();
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  // Waits for the child (which has ended, or ends soon) and gives its wait status.
  std::expected<int, std::error_code> reap();

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// What a line reader met at its end.
enum class ReadEnd { Eof, Exited, Stopped, Failed };

// Reads `fd` line by line (a line ends at "\n", dropped with a "\r" before
// it; the last line needs none) through an 8192-byte buffer, until the end
// of the stream, until `exited` (a pidfd) turns readable and what was
// written is read, until `stop` gives true, or until `line` gives false.
// `error` holds the read's failure for Failed.
template <class Line, class Stop>
ReadEnd read_lines(int fd, int exited, Line&& line, Stop&& stop, std::error_code& error);

}  // namespace platform

#include "platform/piped_impl.h"
