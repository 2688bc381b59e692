/*
 * Works out the per-user folders from the XDG variables, falling back to the home folder. The home
 * folder comes from HOME, or else from the password database. An empty path means a folder could
 * not be made out, so callers must check for it.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

// An unset, empty or relative value gives an empty path, which sends callers to their fallback.
std::filesystem::path absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return {};
  std::filesystem::path p(v);
  // Relative values are invalid for the XDG variables and are ignored.
  return p.is_absolute() ? p : std::filesystem::path{};
}

}  // namespace

std::filesystem::path home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  // Consulted only when HOME is unset or empty.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

std::filesystem::path roaming_dir() {
  if (auto p = absolute_env("XDG_CONFIG_HOME"); !p.empty()) return p;
  auto home = home_dir();
  return home.empty() ? home : home / ".config";
}

std::filesystem::path local_dir() {
  if (auto p = absolute_env("XDG_DATA_HOME"); !p.empty()) return p;
  auto home = home_dir();
  return home.empty() ? home : home / ".local" / "share";
}

std::filesystem::path runtime_dir() {
  if (auto p = absolute_env("XDG_RUNTIME_DIR"); !p.empty()) return p;
  if (auto p = absolute_env("TMPDIR"); !p.empty()) return p;
  // The fixed last resort, so this function never returns an empty path.
  return "/tmp";
}

std::optional<std::filesystem::path> self_exe() {
  std::error_code ec;
  // Fails when the link can't be read, e.g. when /proc is not mounted.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

}  // namespace platform
