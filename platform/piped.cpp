// Children with piped standard output and error.
#include "platform/piped.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <mutex>
#include <set>


namespace platform {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// The process groups of the children held by guards, ended when the program ends.
std::mutex& held_mutex() {
  static std::mutex m;
  return m;
}
std::set<pid_t>& held_groups() {
  static std::set<pid_t> groups;
  return groups;
}
void kill_held_groups() {
  std::lock_guard lock(held_mutex());
  for (const pid_t group : held_groups()) ::kill(-group, SIGKILL);
}
void hold_group(pid_t group) {
  static std::once_flag registered;
  // call_once registers the exit handlers a single time, however many guards are made.
  std::call_once(registered, [] {
    std::atexit(kill_held_groups);
    std::at_quick_exit(kill_held_groups);
  });
  std::lock_guard lock(held_mutex());
  held_groups().insert(group);
}
void release_group(pid_t group) {
  std::lock_guard lock(held_mutex());
  held_groups().erase(group);
}

}  // namespace

std::expected<PipedChild, std::error_code> spawn_piped(const std::vector<std::string>& argv,
                                                       const std::filesystem::path& cwd,
                                                       const std::vector<std::string>& env) {
  // An empty argv is refused before any pipe is made, since argv[0] names the program to start.
  if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(last_error());
  // Wrapped at once, so a failure further on (the second pipe or the spawn) still closes these
  // ends.
  UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(last_error());
  UniqueFd err_read(err_pipe[0]), err_write(err_pipe[1]);

  std::vector<char*> args = spawn_vector(argv);
  const std::vector<std::string> env_store = merged_environment(env);
  std::vector<char*> envp = spawn_vector(env_store);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  init_spawn_attributes(attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child lead a new group whose id is its own pid, which the guard and the kill
  // below rely on.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2 onto descriptors 1 and 2 clears close-on-exec there, while the original pipe ends still
  // close at exec.
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected(std::error_code(rc, std::system_category()));
  // The parent's write ends must go, or the read ends would never see end of file once the child
  // closes its copies.
  out_write.reset();
  err_write.reset();
  ::fcntl(out_read.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(err_read.get(), F_SETFL, O_NONBLOCK);
  auto pidfd = open_pidfd(pid);
  if (!pidfd) {
    ::kill(-pid, SIGKILL);
    wait_for(pid);
    return std::unexpected(pidfd.error());
  }
  return PipedChild{pid, std::move(*pidfd), std::move(out_read), std::move(err_read)};
}

ChildGuard::ChildGuard(pid_t pid) : pid_(pid) {
  // Only a positive pid is held, since negating 0 or a negative value would aim the exit-time kill
  // at other processes.
  if (pid_ > 0) hold_group(pid_);
}

ChildGuard::~ChildGuard() {
  if (pid_ > 0) release_group(pid_);
  if (reaped_ || pid_ <= 0) return;
  // end_process_group reaps the group's members that are our children, the
  // leader among them.
  if (!end_process_group(pid_, std::chrono::milliseconds(500))) {
    ::kill(pid_, SIGKILL);
  }
  // The non-blocking wait collects the leader if the SIGKILL above has already ended it, without
  // holding up the destructor.
  int status;
  ::waitpid(pid_, &status, WNOHANG);
}

std::expected<int, std::error_code> ChildGuard::reap() {
  auto status = wait_for(pid_);
  if (status) {
    reaped_ = true;
    // Only a status actually taken counts: on failure the guard stays armed and its destructor
    // still ends the group.
    release_group(pid_);
  }
  return status;
}

}  // namespace platform
