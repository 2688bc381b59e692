#pragma once
// Child processes: spawned with an argument vector (never through a shell).
#include <sys/types.h>

#include <expected>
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

// argv[0] is looked up in PATH when it holds no slash.
std::expected<pid_t, std::error_code> spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Waits for the child and gives its raw wait status.
std::expected<int, std::error_code> wait_for(pid_t pid);

// The status a process ends with for a wait status: the exit code, or
// 128 + the signal's number when a signal ended it.
int exit_code_of(int wait_status);

}  // namespace platform
