/*
 * Starts child processes in two ways: through posix_spawn with a merged environment and reset
 * signal state, or through fork and execve for a child that needs its own group, a parent-death
 * signal and a report of exec failures. Children can be followed by pidfd and waited for. Whole
 * groups are ended by a SIGTERM-then-SIGKILL loop that reaps what it can.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace platform {

std::vector<std::string> merged_environment(const std::vector<std::string>& add) {
  std::vector<std::string> out;
  // Inherited entries whose names appear in add are dropped, then all of add is appended in its
  // own order: with HOME=/a inherited and add {HOME=/b}, only HOME=/b remains, at the end.
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& a : add) {
      if (a.substr(0, a.find('=')) == name) replaced = true;
    }
    if (!replaced) out.push_back(std::move(entry));
  }
  for (const auto& a : add) out.push_back(a);
  return out;
}

std::vector<char*> spawn_vector(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  // The const_cast only matches posix_spawn's char* arrays; the pointers stay valid only while
  // strings is unchanged.
  for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

void init_spawn_attributes(posix_spawnattr_t& attr, short extra) {
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without these two calls the child would inherit this process's blocked signals and ignored
  // dispositions.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extra));
}

std::expected<pid_t, std::error_code> spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  std::vector<char*> args = spawn_vector(argv);
  // env_store owns the strings that envp points into and must live until posix_spawnp has
  // returned.
  const std::vector<std::string> env_store = merged_environment(options.env);
  std::vector<char*> envp = spawn_vector(env_store);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  init_spawn_attributes(attr, options.own_process_group ? POSIX_SPAWN_SETPGROUP : 0);
  if (options.own_process_group) posix_spawnattr_setpgroup(&attr, 0);
  if (options.cwd) posix_spawn_file_actions_addchdir_np(&actions, options.cwd->c_str());
  if (options.quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns its error number instead of setting errno.
  if (rc != 0) return std::unexpected(std::error_code(rc, std::system_category()));
  return pid;
}

std::expected<int, std::error_code> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(std::error_code(errno, std::system_category()));
  }
  return status;
}

int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child killed by SIGKILL (9) gives 137; a status that is neither an exit nor a signal gives
  // 1.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace platform

namespace platform {

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<UniqueFd, std::error_code> open_pidfd(pid_t pid) {
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  return UniqueFd(static_cast<int>(fd));
}

bool pidfd_running(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, 0);
  } while (rc < 0 && errno == EINTR);
  // Readable (ended) or not pollable: no longer followed as running.
  return rc == 0;
}

std::expected<Child, std::error_code> spawn_grouped(const std::vector<std::string>& argv, const GroupedSpawn& options) {
  if (argv.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Converted before fork so the child needs no allocation.
  const std::string cwd = options.cwd ? options.cwd->string() : std::string();

  int report[2];
  // Close-on-exec makes a successful execve close the write end, so the parent reads end of file;
  // a child that fails writes its errno instead.
  if (::pipe2(report, O_CLOEXEC) < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  // Taken before fork, for the child to compare with getppid after setting the death signal.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return std::unexpected(std::error_code(e, std::system_category()));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    auto fail = [&](int e) {
      [[maybe_unused]] auto n = ::write(report[1], &e, sizeof e);
      ::_exit(127);
    };
    ::setpgid(0, 0);
    if (options.parent_death_signal != 0) {
      if (::prctl(PR_SET_PDEATHSIG, options.parent_death_signal) < 0) fail(errno);
      // The parent may have ended before the line above took effect.
      if (::getppid() != parent) ::_exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Every handler copied by fork goes back to its default; SIGKILL and SIGSTOP can't be changed,
    // and those two calls just fail.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    if (options.null_stdin) {
      const int null = ::open("/dev/null", O_RDONLY);
      if (null < 0) fail(errno);
      if (null != STDIN_FILENO) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
      }
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) < 0) fail(errno);
    ::execve(args[0], args.data(), environ);
    fail(errno);
  }
  ::close(report[1]);
  ::setpgid(pid, pid);  // also here, so the group exists before we return
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // A whole errno means the child failed before or at exec and exited with 127; end of file means
  // exec succeeded.
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    // Reaps the failed child so that no zombie remains.
    wait_for(pid);
    return std::unexpected(std::error_code(child_errno, std::system_category()));
  }
  auto fd = open_pidfd(pid);
  if (!fd) {
    ::kill(pid, SIGKILL);
    // The started program is killed and reaped, so a missing pidfd leaves nothing running.
    wait_for(pid);
    return std::unexpected(fd.error());
  }
  return Child{pid, std::move(*fd)};
}

std::expected<Child, std::error_code> spawn_followed(const std::vector<std::string>& argv, const SpawnOptions& options) {
  auto pid = spawn(argv, options);
  if (!pid) return std::unexpected(pid.error());
  auto fd = open_pidfd(*pid);
  if (!fd) {
    // The child runs on unfollowed; it can still be waited for by its id.
    return std::unexpected(fd.error());
  }
  return Child{*pid, std::move(*fd)};
}

std::expected<void, std::error_code> become_child_subreaper() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  return {};
}

namespace {

void reap_group_members(pid_t group) {
  int status;
  // Reaps ended children of the group until none is ready (0) or none is left (-1).
  while (::waitpid(-group, &status, WNOHANG) > 0) {
  }
}

// Signal 0 only checks existence; zombies still count, so unreaped members keep the group present.
bool group_left(pid_t group) { return ::kill(-group, 0) < 0 && errno == ESRCH; }

}  // namespace

std::expected<void, std::error_code> end_process_group(pid_t group, std::chrono::milliseconds grace) {
  // Group 0 or 1 is refused, because kill with 0 or -1 would signal this process's own group or
  // every process it may signal.
  if (group <= 1) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (::kill(-group, SIGTERM) < 0) {
    // No such group means it has already ended, which counts as done.
    if (errno == ESRCH) return {};
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  using clock = std::chrono::steady_clock;
  const auto kill_at = clock::now() + grace;
  // Members that are zombies of a parent outside our reach can't be reaped
  // here; give up on them a while after the kill.
  const auto give_up_at = kill_at + std::chrono::seconds(2);
  bool killed = false;
  for (;;) {
    reap_group_members(group);
    if (group_left(group)) return {};
    const auto now = clock::now();
    if (!killed && now >= kill_at) {
      ::kill(-group, SIGKILL);
      // SIGKILL is sent once; later rounds only reap and check.
      killed = true;
    }
    if (now >= give_up_at) return std::unexpected(std::make_error_code(std::errc::timed_out));
    ::usleep(10'000);
  }
}

}  // namespace platform
