/*
 * Checks a parsed mods list before its paths are used in a client: keep_mod filters the mod's
 * releases through keep_release, then checks the id and every path the mod names, and drops the
 * mod when no release survived. Each path check is the same part-by-part test of is_safe_path.
 */
#include "core/mods/filter.h"

#include <algorithm>

namespace tarnwick::core::mods {
namespace {

bool all_safe(const std::vector<std::string>& paths) { return std::ranges::all_of(paths, is_safe_path); }

bool all_safe(const std::vector<FilePair>& files) {
  return std::ranges::all_of(files, [](const FilePair& f) { return is_safe_path(f.path); });
}

bool lists_path(const std::vector<FilePair>& files, std::string_view path) {
  return std::ranges::any_of(files, [&](const FilePair& f) { return f.path == path; });
}

bool is_release_path(const Release& release, std::string_view path) {
  if (lists_path(release.files, path)) return true;
  return std::ranges::any_of(release.languages, [&](const auto& entry) { return lists_path(entry.second, path); });
}

// Only a to z, 0 to 9 and "-": the id names the mod's marker files.
bool is_safe_id(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

bool is_safe_path(std::string_view path) {
  if (path.empty()) return false;
  // A NUL would end the name where the system takes it over.
  if (path.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // A leading, doubled or trailing "/" makes an empty part, so "/a", "a//b" and "a/" are
    // refused.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool keep_release(const Release& release) {
  if (!all_safe(release.files)) return false;
  for (const auto& [locale, files] : release.languages) {
    if (!all_safe(files)) return false;
  }
  for (const auto& [key, value] : release.from) {
    // Each `from` key must name one of this release's files or language files, and its value must
    // be a safe path.
    if (!is_safe_path(value) || !is_release_path(release, key)) return false;
  }
  if (!release.languages.empty()) {
    // A per-language release may hold no shared files, and its address must contain "{locale}" to
    // be filled per language.
    if (!release.files.empty() || release.url.find("{locale}") == std::string::npos) return false;
  }
  const bool has_file = !release.files.empty() || std::ranges::any_of(release.languages, [](const auto& entry) {
                          return !entry.second.empty();
                        });
  if (!has_file) return false;
  if (release.inside && !is_safe_path(*release.inside)) return false;
  return std::ranges::all_of(release.setup, [&](const Step& step) {
    // A step must run one of the shared `files`, not a language file, and create a safe path.
    return is_safe_path(step.creates) && lists_path(release.files, step.run);
  });
}

bool keep_mod(Mod& mod) {
  std::vector<Release> kept;
  kept.reserve(mod.releases.size());
  for (auto& release : mod.releases) {
    // Releases are filtered before the id check, so even a mod then refused has lost its unsafe
    // releases.
    if (keep_release(release)) kept.push_back(std::move(release));
  }
  mod.releases = std::move(kept);
  if (!is_safe_id(mod.id)) return false;
  if (!all_safe(mod.settings) || !all_safe(mod.writes) || !all_safe(mod.requires_) || !all_safe(mod.excludes) ||
      !all_safe(mod.conflicts)) {
    return false;
  }
  if (mod.version_in && (!is_safe_path(mod.version_in->file) || mod.version_in->after.empty())) return false;
  return !mod.releases.empty();
}

}  // namespace tarnwick::core::mods
