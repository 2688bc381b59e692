#pragma once
// Running a program to its end and keeping what it printed.
#include <chrono>
#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct CapturedRun {
  int wait_status = 0;  // the raw wait status (see exit_code_of)
  std::string out;      // standard output
  std::string err;      // standard error
  bool timed_out = false;  // ended by the time limit, with its process group
};

// Starts `argv` (argv[0] looked up in PATH when it holds no slash) with an
// argument vector, standard input on /dev/null and in a process group of its
// own, reads its standard output and error together until it exits, and
// kills the whole group when it runs past `limit`. A program that can't be
// started gives the system's error (no_such_file_or_directory when it
// isn't there).
std::expected<CapturedRun, std::error_code> run_captured(const std::vector<std::string>& argv,
                                                         std::chrono::milliseconds limit);

}  // namespace platform
