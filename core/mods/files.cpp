/*
 * Gathers the names mods own or may write in a client. collect_mod_files asks each mod's marker
 * which release is installed and credits that release's names, or every release's when the version
 * is no longer listed, to the first mod claiming them. ModPathWalk steps through every release's
 * files one release at a time, so a caller can stop early.
 */
#include "core/mods/files.h"

#include <algorithm>

#include "core/clients/marker.h"
#include "core/mods/locales.h"
#include "core/text.h"

namespace tarnwick::core {

std::vector<std::string> collect_strings(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    // Names under a folder are skipped; only the last four bytes are lowered for the test, so
    // "D3D9.DLL" gives "D3D9".
    if (name.find('/') != std::string::npos) continue;
    if (name.size() >= 4 && lower_ascii(std::string_view(name).substr(name.size() - 4)) == ".dll") {
      out.push_back(name.substr(0, name.size() - 4));
    }
  }
  return out;
}

}  // namespace tarnwick::core

namespace tarnwick::core::mods {
namespace {

bool names_id(const std::vector<std::string>& ids, const std::string& id) { return std::ranges::find(ids, id) != ids.end(); }

}  // namespace

std::vector<const Mod*> find_alternative_mods(const std::vector<Mod>& mods, const Mod& mod) {
  std::vector<const Mod*> out;
  for (const auto& other : mods) {
    if (other.id == mod.id) continue;
    // Either side naming the other is enough, even if that one doesn't name back.
    if (names_id(mod.alternatives, other.id) || names_id(other.alternatives, mod.id)) out.push_back(&other);
  }
  return out;
}

std::set<std::string> list_mod_created_names(const Mod& mod) {
  std::set<std::string> out(mod.writes.begin(), mod.writes.end());
  for (const auto& release : mod.releases) {
    for (const auto& step : release.setup) out.insert(step.creates);
  }
  return out;
}

std::set<std::string> list_mod_file_names(const Mod& mod) {
  std::set<std::string> out = list_mod_created_names(mod);
  out.insert(mod.settings.begin(), mod.settings.end());
  for (const auto& release : mod.releases) {
    for (const auto& file : release.files) out.insert(file.path);
  }
  return out;
}

std::map<std::string, std::string> collect_mod_files(const std::vector<Mod>& mods,
                                                     const std::filesystem::path& client) {
  std::map<std::string, std::string> owners;
  for (const auto& listed : mods) {
    const auto marker = read_mod_marker(client, listed.id);
    if (!marker) continue;
    // The mod is resolved for this client first; one that doesn't resolve is left out even when
    // its marker exists.
    const auto mod = list_mod_files(listed, client);
    if (!mod) continue;
    std::set<std::string> names;
    const auto release = std::ranges::find(mod->releases, marker->version, &Release::version);
    if (release != mod->releases.end()) {
      names = list_mod_created_names(*mod);
      names.insert(mod->settings.begin(), mod->settings.end());
      for (const auto& file : release->files) names.insert(file.path);
    } else {
      names = list_mod_file_names(*mod);
    }
    // try_emplace keeps the first owner, so a shared name stays with the earlier mod; keys are
    // lowered, so names differing only in case collide.
    for (const auto& name : names) owners.try_emplace(lower_ascii(name), listed.id);
  }
  return owners;
}

std::vector<const FilePair*> next_listed_entries(const Release& release) {
  std::vector<const FilePair*> out;
  for (const auto& file : release.files) out.push_back(&file);
  for (const auto& [locale, files] : release.languages) {
    for (const auto& file : files) out.push_back(&file);
  }
  return out;
}

ModPathWalk::ModPathWalk(const Mod& mod, const std::vector<Release>& releases, Locale locale)
    : mod_(&mod), releases_(&releases), locale_(locale) {
  // With no releases listed_ stays empty, and the first next_mod_path call gives none.
  if (!releases.empty()) listed_ = next_listed_entries(releases.front());
}

std::optional<std::string> next_mod_path(ModPathWalk& walk) {
  for (;;) {
    // A loop, not an if, so a release with no paths is skipped straight to the next.
    while (walk.next_ == walk.listed_.size()) {
      if (++walk.release_ >= walk.releases_->size()) return std::nullopt;
      walk.listed_ = next_listed_entries((*walk.releases_)[walk.release_]);
      walk.next_ = 0;
    }
    const std::string& path = walk.listed_[walk.next_++]->path;
    // Settings are left out even when a release lists them among its files.
    if (is_mod_setting(*walk.mod_, path)) continue;
    return lower_ascii(*expand_locale(path, walk.locale_));
  }
}

}  // namespace tarnwick::core::mods
