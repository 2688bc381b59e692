/*
 * Helpers that start a real child process for the game tests, wait for it and read back what it
 * wrote to standard error. start_child forks, builds the child's environment from the parent's
 * plus the overrides, sends standard error to a file, changes folder and runs execve. finish_child
 * waits for the child and turns its raw status into one number. run_child chains the two through a
 * temporary folder. eventually, process_alive, process_running and read_pid let tests poll a child
 * that runs in the background, using /proc for the zombie check.
 */
#pragma once
// Running a program as a real child for the game tests: its arguments one by
// one, a folder, added variables; its status and standard error come back.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support.h"

// The parent's environment, copied into every child's environment.
extern char** environ;

namespace tests {

struct ChildRun {
  int status = -1;  // exit code, or 128 + signal
  std::string err;
};

inline pid_t start_child(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                         const std::vector<std::string>& env, const std::filesystem::path& err_file) {
  // Parent variables named by an added entry are dropped and the added entries are appended, so
  // added values win. For example, passing {"HOME=/x"} drops the parent's HOME and keeps every
  // other variable.
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    // The name is the text before '='. With no '=', find gives npos and substr keeps the whole
    // string, so an entry without '=' matches by its full text.
    for (const auto& add : env) replaced |= add.substr(0, add.find('=')) == entry.substr(0, entry.find('='));
    if (!replaced) env_store.push_back(entry);
  }
  env_store.insert(env_store.end(), env.begin(), env.end());
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // envp and args point into env_store and argv, which stay alive until execve runs in the forked
  // copy.
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  // In the child, standard error is truncated into err_file with mode 0600. A failed chdir exits
  // with 120 and a failed execve with 121. execve does no PATH search, so argv[0] must be a path.
  if (pid == 0) {
    const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    if (::chdir(cwd.c_str()) < 0) ::_exit(120);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(121);
  }
  return pid;
}

inline int finish_child(pid_t pid) {
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  // A signal death maps to 128 + signal. For example, SIGKILL (9) gives 137.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

inline ChildRun run_child(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                          const std::vector<std::string>& env = {}) {
  // The stderr file is read before `out` is destroyed at return, which removes the folder.
  TempDir out;
  const auto err = out.path / "stderr";
  const int status = finish_child(start_child(argv, cwd, env, err));
  return {status, slurp(err)};
}

// Signal 0 only probes whether the pid exists, so a zombie still counts as alive here.
// process_running tells the two apart.
inline bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Waits up to `limit` for the condition.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  // The condition is checked once more after the deadline, so it counts even if it became true
  // during the last 10 ms sleep.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace tests

namespace tests {

// Whether the process exists and is not a zombie.
inline bool process_running(pid_t pid) {
  // In /proc/<pid>/stat the state letter comes two characters after the last ')'. rfind is used
  // because the command name may itself contain ')'. Text with no ')' gives false.
  const auto stat = slurp(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

inline pid_t read_pid(const std::filesystem::path& file) {
  const auto text = slurp(file);
  // An empty file gives -1. std::stol throws on text that doesn't start with a number.
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

}  // namespace tests
