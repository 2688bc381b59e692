/*
 * Finds client files that a mod would overwrite or that conflict with it, yet came from something
 * else. A file is explained, and left out, when its digest matches a release of the mod itself or
 * of another given mod, or when another mod's installed release lists the path. Paths are reported
 * as they stand on disk, through client_relative_path.
 */
#include "core/mods/foreign.h"

#include <algorithm>

#include "core/clients/marker.h"
#include "core/digest.h"
#include "core/mods/client_path.h"
#include "core/mods/locales.h"
#include "core/mods/removal.h"
#include "core/regular_file.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;

// Whether the other mod is recorded with a release that lists the path.
bool installed_release_lists(const fs::path& client, const Mod& other, std::string_view path) {
  const auto marker = read_mod_marker(client, other.id);
  if (!marker) return false;
  const auto release = std::ranges::find(other.releases, marker->version, &Release::version);
  // An installed version no longer in the list matches no release, so that mod explains nothing by
  // this test.
  return release != other.releases.end() &&
         std::ranges::any_of(release->files, [&](const FilePair& f) { return f.path == path; });
}

bool explained_by_others(const fs::path& client, const std::vector<Mod>& others, std::string_view path,
                         std::string_view digest) {
  return std::ranges::any_of(others, [&](const Mod& other) {
    return release_lists_file(other, path, digest) || installed_release_lists(client, other, path);
  });
}

}  // namespace

bool release_lists_file(const Mod& mod, std::string_view path, std::string_view digest) {
  return std::ranges::any_of(mod.releases, [&](const Release& r) {
    return std::ranges::any_of(r.files, [&](const FilePair& f) { return f.path == path && f.sha256 == digest; });
  });
}

std::optional<std::string> client_file_digest(const fs::path& client, std::string_view path) {
  const auto resolved = resolve_client_path(client, path);
  if (!resolved) return std::nullopt;
  auto bytes = read_regular_file(*resolved);
  if (!bytes) return std::nullopt;
  return sha256_hex(*bytes);
}

std::vector<Mod> localize_mods(const std::vector<const Mod*>& mods, const fs::path& client) {
  std::vector<Mod> out;
  for (const Mod* mod : mods) {
    if (auto resolved = list_mod_files(*mod, client)) out.push_back(std::move(*resolved));
  }
  return out;
}

std::vector<std::string> find_overridden_files(const fs::path& client, const Mod& mod,
                                               const std::vector<FilePair>& files, const std::vector<Mod>& others) {
  std::set<std::string> earlier;
  if (const auto marker = read_mod_marker(client, mod.id)) {
    const auto release = std::ranges::find(mod.releases, marker->version, &Release::version);
    if (release != mod.releases.end()) {
      // The installed release's files are the mod's own earlier files and are never reported,
      // whatever their contents.
      for (const auto& file : release->files) earlier.insert(file.path);
    } else {
      earlier = collect_release_files(mod);
    }
  }
  std::vector<std::string> out;
  for (const auto& file : files) {
    if (is_mod_setting(mod, file.path) || earlier.contains(file.path)) continue;
    const auto digest = client_file_digest(client, file.path);
    // An unreadable file is not reported, nor one whose contents match any release of this mod.
    if (!digest || release_lists_file(mod, file.path, *digest)) continue;
    if (explained_by_others(client, others, file.path, *digest)) continue;
    out.push_back(client_relative_path(client, file.path));
  }
  return out;
}

std::vector<std::string> find_foreign_files(const fs::path& client, const Mod& listed,
                                            const std::vector<const Mod*>& listed_others) {
  const auto mod = list_mod_files(listed, client);
  if (!mod) return {};
  // Others that don't resolve for the client are dropped and explain nothing.
  const auto others = localize_mods(listed_others, client);
  std::vector<std::string> out;
  std::vector<std::string> excludes;
  for (const auto& path : mod->excludes) {
    if (is_client_file(client, path)) excludes.push_back(path);
  }
  // Excludes are reported only when some but not all exist as files; with three excludes all
  // present, none of them is reported.
  if (excludes.size() < mod->excludes.size()) {
    for (const auto& path : excludes) out.push_back(client_relative_path(client, path));
  }
  for (const auto& path : mod->conflicts) {
    if (!is_client_file(client, path)) continue;
    const auto digest = client_file_digest(client, path);
    // A conflict that can't be read, or that another mod explains, is passed over.
    if (!digest || explained_by_others(client, others, path, *digest)) continue;
    out.push_back(client_relative_path(client, path));
  }
  return out;
}

}  // namespace tarnwick::core::mods
