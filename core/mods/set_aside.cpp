/*
 * Moves client files out of the game's way by renaming each one, inside its own folder, to the
 * first backup name not in use. The rename refuses to overwrite an existing name, so a name taken
 * between the check and the rename moves the search on to the next candidate. The first failure
 * stops the loop.
 */
#include "core/mods/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "core/client_folder.h"
#include "core/mods/client_path.h"
#include "core/text.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;

// lstat, so a dangling link still counts as taken.
bool taken(const fs::path& candidate) {
  struct stat st {};
  return ::lstat(candidate.c_str(), &st) == 0;
}

}  // namespace

Result<void> set_aside_files(const fs::path& client, const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    const auto resolved = resolve_client_path(client, path);
    if (!resolved) return std::unexpected(Error::io(client / path, "not a path inside the client folder"));
    // A file at the client root uses the client folder itself.
    const fs::path folder = resolved->has_parent_path() ? resolved->parent_path() : client;
    const std::string name = lossy_utf8(resolved->filename().native());
    // For "patch.mpq" the candidates are "patch.mpq.backup", then "patch.mpq.backup-1",
    // "patch.mpq.backup-2" and so on.
    for (std::uint64_t n = 0;; ++n) {
      const std::string candidate_name = n == 0 ? name + ".backup" : fmt::format("{}.backup-{}", name, n);
      const fs::path candidate = join_ignoring_case(folder, candidate_name);
      if (taken(candidate)) continue;
      // RENAME_NOREPLACE makes the kernel refuse an existing target atomically; it is
      // Linux-specific.
      if (::renameat2(AT_FDCWD, resolved->c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) break;
      if (errno == EEXIST) continue;  // created meanwhile: never replaced
      return std::unexpected(Error::io(*resolved, std::error_code(errno, std::system_category())));
    }
  }
  return {};
}

}  // namespace tarnwick::core::mods
