/*
 * Starts detached processes, among them the replacing run of a downloaded executable. The
 * program's own path is read once during static initialization and kept. start_replacing_self
 * hands that path, with the downloaded file, to start_replacing. That function builds the
 * `--replace` command line and passes this process's id through the environment to start_detached.
 */
#include "src/update/restart.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>

#include "core/error.h"
#include "platform/log.h"
#include "platform/process.h"
#include "src/update/state.h"

extern char** environ;

namespace tarnwick {

namespace {

// Read before main, while the file is surely still the one that runs.
const std::expected<std::filesystem::path, std::string> OWN_PATH = [] {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::expected<std::filesystem::path, std::string>(std::unexpected(ec.message()));
  return std::expected<std::filesystem::path, std::string>(std::move(path));
}();

// The name is the text before the first "="; an entry without one is all name.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::expected<std::filesystem::path, std::string> own_path_at_start() { return OWN_PATH; }

std::expected<pid_t, std::string> start_detached(const std::vector<std::string>& argv,
                                                 const std::vector<std::string>& env) {
  if (argv.empty()) return std::unexpected(std::string(std::strerror(EINVAL)));
  std::vector<std::string> env_store;
  // Example: with env {"A=1", "B"}, any inherited A and B are dropped here and only A=1 is added
  // back below, so B ends unset.
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool changed = false;
    for (const auto& change : env) changed |= name_of(change) == name_of(entry);
    if (!changed) env_store.push_back(std::move(entry));
  }
  for (const auto& change : env) {
    if (change.find('=') != std::string::npos) env_store.push_back(change);
  }
  std::vector<char*> args = platform::spawn_vector(argv);
  std::vector<char*> envp = platform::spawn_vector(env_store);

  posix_spawnattr_t attr;
  platform::init_spawn_attributes(attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawn rather than posix_spawnp, so args[0] is taken as a path; the attributes ask for a
  // new session.
  const int rc = ::posix_spawn(&pid, args[0], nullptr, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns its error number instead of setting errno, so rc is what gets turned into
  // text.
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  return pid;
}

std::expected<void, std::string> start_replacing(const std::filesystem::path& file, const std::filesystem::path& own) {
  TLOG_INFO("tarnwick::update", "Starting {} to put itself in place", core::path_text(file));
  auto started = start_detached({file.string(), "--replace", own.string()},
                                {std::string(REPLACED_PID_VARIABLE) + "=" + std::to_string(::getpid())});
  if (!started) return std::unexpected(std::move(started.error()));
  return {};
}

std::expected<void, std::string> start_replacing_self(const std::filesystem::path& file) {
  auto own = own_path_at_start();
  if (!own) return std::unexpected(own.error());
  return start_replacing(file, *own);
}

}  // namespace tarnwick
