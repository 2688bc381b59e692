#pragma once
// Child processes: spawned with an argument vector (never through a shell).
#include <spawn.h>
#include <sys/types.h>

#include <expected>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct SpawnOptions {
  std::optional<std::filesystem::path> cwd;
  // NAME=value entries added to (or replacing in) the inherited environment.
  std::vector<std::string> env;
  // Start the child in a process group of its own so that the whole tree can be ended at once.
  bool own_process_group = false;
  // Silence the child's standard output and error.
  bool quiet = false;
};

// This process's environment with `add` (NAME=value) added or put in place
// of the entries of the same names.
std::vector<std::string> merged_environment(const std::vector<std::string>& add);

// A null-ended vector of the strings, as posix_spawn takes arguments and
// environments; the strings must outlive it.
std::vector<char*> spawn_vector(const std::vector<std::string>& strings);

// Starts `attr` so that the child has no signal blocked and every signal at
// its default, with the `extra` spawn flags set too.
void init_spawn_attributes(posix_spawnattr_t& attr, short extra);

// argv[0] is looked up in PATH when it holds no slash.
std::expected<pid_t, std::error_code> spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Waits for the child and gives its raw wait status.
std::expected<int, std::error_code> wait_for(pid_t pid);

// The status a process ends with for a wait status: the exit code, or
// 128 + the signal's number when a signal ended it.
int exit_code_of(int wait_status);

}  // namespace platform

namespace platform {

// An owned file descriptor, closed once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

// A descriptor that follows one process: it never names a later process that
// reuses the id, and it turns readable when the process has ended.
std::expected<UniqueFd, std::error_code> open_pidfd(pid_t pid);
// Whether the process behind a pidfd still runs (a zero-time poll).
bool pidfd_running(int pidfd);

// A child started with a descriptor that follows it.
struct Child {
  pid_t pid = -1;
  UniqueFd pidfd;
};

struct GroupedSpawn {
  std::optional<std::filesystem::path> cwd;
  // Standard input from /dev/null.
  bool null_stdin = true;
  // Sent to the child when this process ends, however it ends.
  int parent_death_signal = 0;
};

// Starts a child in a process group of its own (its id is the child's pid).
// argv[0] is taken as it is (no PATH search). The error is the one the start
// met, exec failures included.
std::expected<Child, std::error_code> spawn_grouped(const std::vector<std::string>& argv, const GroupedSpawn& options);

// spawn() followed by open_pidfd().
std::expected<Child, std::error_code> spawn_followed(const std::vector<std::string>& argv,
                                                     const SpawnOptions& options = {});

// Makes this process the reaper of its orphaned descendants, so that what a
// child leaves behind stays below us.
std::expected<void, std::error_code> become_child_subreaper();

// Ends a process group: SIGTERM, then SIGKILL after `grace` for what is left,
// reaping every member that is our child (descendants of a subreaper
// included). Returns once nothing of the group is left, or an error when it
// could not be signalled.
std::expected<void, std::error_code> end_process_group(pid_t group, std::chrono::milliseconds grace);

}  // namespace platform
