/*
 * Decides whether a mod is in a client and takes it out. Presence rests on the marker record
 * first, and otherwise on file evidence weighed against the other mods' files. list_removal_files
 * collects the recorded release's files, or files whose content a release lists, then created
 * names and optionally settings. remove_mod_files deletes those paths, then forgets the mod in the
 * marker, then prunes folders left empty, in that order.
 */
#include "core/mods/removal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/clients/marker.h"
#include "core/mods/client_path.h"
#include "core/mods/files.h"
#include "core/mods/foreign.h"
#include "core/mods/record.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view LOG = "tarnwick_core::mods";

// Deletes one listed path: a file, or a link as the link. A folder is left:
// a list that names one must not wipe what the user keeps there.
Result<void> delete_listed(const fs::path& client, const std::string& path) {
  const auto resolved = resolve_client_path(client, path);
  if (!resolved) return std::unexpected(Error::io(client / path, "not a path inside the client folder"));
  struct stat st {};
  // lstat so that a link is judged as the link. A missing path, or a parent that isn't a folder,
  // counts as already deleted.
  if (::lstat(resolved->c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return std::unexpected(Error::io(*resolved, std::error_code(errno, std::system_category())));
  }
  if (S_ISDIR(st.st_mode)) {
    TLOG_WARN(LOG, "Left the folder {}: only files are deleted for a mod", path_text(*resolved));
    return {};
  }
  // A file vanishing between lstat and unlink is not an error.
  if (::unlink(resolved->c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(Error::io(*resolved, std::error_code(errno, std::system_category())));
  }
  return {};
}

}  // namespace

bool is_mod_recorded(const Mod& mod, const fs::path& client) {
  // The marker is checked first. An older per-mod file counts only if, with links followed, it is
  // a regular file.
  if (read_client_marker(client).mods.contains(mod.id)) return true;
  const auto older = per_mod_marker_file(client, mod.id);
  if (!older) return false;
  const auto st = stat_followed(*older);
  return st && S_ISREG(st->st_mode);
}

std::set<std::string> collect_release_files(const Mod& mod) {
  std::set<std::string> out;
  for (const auto& release : mod.releases) {
    for (const auto& file : release.files) {
      // Settings are excluded, and the set removes paths repeated across releases.
      if (!is_mod_setting(mod, file.path)) out.insert(file.path);
    }
  }
  return out;
}

bool is_mod_present(const fs::path& client, const Mod& mod, const std::vector<Mod>& others) {
  if (is_mod_recorded(mod, client)) return true;
  std::set<std::string> shared;
  for (const auto& other : others) {
    // Shared paths are compared in lower case, so "Foo.mpq" and "foo.MPQ" are the same file.
    for (const auto& path : collect_release_files(other)) shared.insert(lower_ascii(path));
  }
  std::vector<std::string> kept;
  for (const auto& path : collect_release_files(mod)) {
    // Files the other mods also list, or that aren't in the client, are no evidence.
    if (shared.contains(lower_ascii(path)) || !is_client_file(client, path)) continue;
    kept.push_back(path);
    // Two present files are enough. With just one, its on-disk digest must be one a release lists
    // for that path.
    if (kept.size() >= 2) return true;
  }
  if (kept.empty()) return false;
  const auto digest = client_file_digest(client, kept.front());
  return digest && release_lists_file(mod, kept.front(), *digest);
}

std::vector<std::string> list_removal_files(const fs::path& client, const Mod& mod, bool keep_settings) {
  std::optional<std::set<std::string>> installed;
  // A recorded version's release files are removed whatever their content. If that version is no
  // longer listed, every file falls back to the digest test.
  if (const auto marker = read_mod_marker(client, mod.id)) {
    const auto release = std::ranges::find(mod.releases, marker->version, &Release::version);
    if (release != mod.releases.end()) {
      installed.emplace();
      for (const auto& file : release->files) {
        if (!is_mod_setting(mod, file.path)) installed->insert(file.path);
      }
    }
  }
  std::vector<std::string> out;
  for (const auto& path : collect_release_files(mod)) {
    if (installed && installed->contains(path)) {
      out.push_back(path);
      continue;
    }
    // An unrecorded file is removed only when its content matches a listing, so a file the user
    // changed stays.
    const auto digest = client_file_digest(client, path);
    if (digest && release_lists_file(mod, path, *digest)) out.push_back(path);
  }
  for (const auto& name : list_mod_created_names(mod)) out.push_back(name);
  if (!keep_settings) out.insert(out.end(), mod.settings.begin(), mod.settings.end());
  return out;
}

Result<void> remove_mod_files(const fs::path& client, const Mod& mod, const std::vector<std::string>& paths) {
  // The first failed deletion returns before the marker is touched.
  for (const auto& path : paths) {
    if (auto r = delete_listed(client, path); !r) return r;
  }
  if (auto r = forget_installed_mod(mod, client); !r) return r;
  for (const auto& path : paths) {
    fs::path parent = fs::path(path).parent_path();
    // Climbs from each path's parent, removing folders while rmdir succeeds. rmdir fails on a
    // non-empty folder, so for "a/b/c.txt" it tries "a/b", then "a", and stops at the first still
    // in use.
    while (!parent.empty()) {
      const auto folder = resolve_client_path(client, parent.generic_string());
      if (!folder || ::rmdir(folder->c_str()) != 0) break;
      parent = parent.parent_path();
    }
  }
  return {};
}

Result<void> forget_installed_mod(const Mod& mod, const fs::path& client) {
  const auto older = per_mod_marker_file(client, mod.id);
  std::optional<Error> older_failed;
  // Erasing an id that isn't there changes nothing.
  auto r = update_client_marker(client, [&](ClientMarker& m) {
    m.mods.erase(mod.id);
    // Deleted while the lock is held, so that no reader folds the mod back in.
    if (older) {
      if (auto removed = remove_path(*older); !removed) older_failed = std::move(removed.error());
    }
  });
  if (!r) return r;
  // A successful marker write still reports a failure to delete the older file.
  if (older_failed) return std::unexpected(std::move(*older_failed));
  return {};
}

}  // namespace tarnwick::core::mods
