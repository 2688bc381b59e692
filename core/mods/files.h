#pragma once
// The file names that belong to mods, and a mod's alternatives.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/locale.h"
#include "core/mods/list.h"

namespace tarnwick::core {

// The DLL names among the names, without their ".dll" (any letter case):
// only names at the top of the client (no "/"), in the input's order.
std::vector<std::string> collect_strings(const std::vector<std::string>& names);

}  // namespace tarnwick::core

namespace tarnwick::core::mods {

// The listed mods (other ids) that the mod names in its `alternatives` or
// that name it in theirs, in list order.
std::vector<const Mod*> find_alternative_mods(const std::vector<Mod>& mods, const Mod& mod);

// What the mod makes besides its release files: `writes` and the `creates`
// of every setup step, in byte order without repeats.
std::set<std::string> list_mod_created_names(const Mod& mod);
// Everything the mod may write: every release's files, `settings` and the
// created names.
std::set<std::string> list_mod_file_names(const Mod& mod);

// For each mod installed in the client, the lower-cased names it owns there,
// to its id; a name two mods share stays with the one earlier in the list.
std::map<std::string, std::string> collect_mod_files(const std::vector<Mod>& mods,
                                                     const std::filesystem::path& client);

// The names a mod's releases may put in a client for one locale: every
// release's files, then its languages' files, "{locale}" filled with the
// locale and lower-cased; the mod's settings are left out. Repeats stay.
class ModPathWalk {
 public:
  ModPathWalk(const Mod& mod, const std::vector<Release>& releases, Locale locale);
  friend std::optional<std::string> next_mod_path(ModPathWalk& walk);

 private:
  const Mod* mod_;
  const std::vector<Release>* releases_;
  Locale locale_;
  std::size_t release_ = 0;
  std::vector<const FilePair*> listed_;  // the paths of the current release
  std::size_t next_ = 0;
};
std::optional<std::string> next_mod_path(ModPathWalk& walk);

// The paths of one release: its files, then each language's files.
std::vector<const FilePair*> next_listed_entries(const Release& release);

}  // namespace tarnwick::core::mods
