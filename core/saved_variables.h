#pragma once
// Questions about a client's saved settings (`WTF/.../SavedVariables/*.lua`):
// which files belong to given addon folders, which belong to no installed
// addon, and which files of an export already exist in a client.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/addons/scan.h"

namespace tarnwick::core {

// The addon a saved-settings file name belongs to: 'MyAddon.LUA' and
// 'MyAddon.lua.bak' give 'MyAddon' (letter case kept); other names, and
// '.lua' alone, give none.
std::optional<std::string> saved_file_addon(std::string_view file_name);

// The saved-settings files of the given folders, copies of the stored paths,
// folder by folder in the given order. Folder names decide, not titles.
std::vector<std::filesystem::path> collect_saved_files(const AddonScan& scan,
                                                        std::span<const InstalledFolder* const> folders);
std::vector<std::filesystem::path> collect_saved_files(const AddonScan& scan,
                                                        std::span<const InstalledFolder> folders);

// The lower-cased names (full Unicode lower-casing) of every scanned folder,
// with or without a `.toc`.
std::set<std::string> scanned_folder_names(const AddonScan& scan);

// Saved settings that belong to no installed addon.
struct LeftoverSaved {
  std::string name;  // as the first file spells it
  const std::vector<std::filesystem::path>* files = nullptr;  // into the scan's inventory
};

// Where a walk over the inventory stands.
struct SavedCursor {
  std::optional<std::string> after;  // the last key visited
};

// The next leftover after `cursor`, in byte order of the lower-cased names;
// none at the end. An addon is a leftover when no scanned folder carries its
// name (`folder_names`, lower-cased) and the game's archives surely don't
// hold it: without a complete archive index there are no leftovers.
std::optional<LeftoverSaved> next_leftover_saved_file(const AddonScan& scan,
                                                      const std::set<std::string>& folder_names,
                                                      SavedCursor& cursor);
std::vector<LeftoverSaved> list_leftover_saved_files(const AddonScan& scan,
                                                     const std::set<std::string>& folder_names);

// The next of `relative` (paths relative to the client folder), from
// `position` on, that exists in the client (any letter case, links followed);
// none at the end. `position` moves past what was looked at.
std::optional<std::filesystem::path> next_existing_saved_file(const std::filesystem::path& client,
                                                              std::span<const std::filesystem::path> relative,
                                                              std::size_t& position);
std::vector<std::filesystem::path> list_existing_saved_files(const std::filesystem::path& client,
                                                             std::span<const std::filesystem::path> relative);

// Joins a relative path onto `folder` part by part, each part taking an
// existing entry whose name matches ignoring ASCII case, else the part as
// written. It refuses nothing: callers holding paths from outside data refuse
// roots and '..' before calling it.
std::filesystem::path resolve_case_insensitive(const std::filesystem::path& folder,
                                               const std::filesystem::path& relative);

// resolve_case_insensitive for many paths at once: each folder met is listed
// once and remembered, so resolving n paths costs one listing per folder, not
// one per path. Entries the caller makes meanwhile are told with `created`.
class CaseResolver {
 public:
  std::filesystem::path resolve(const std::filesystem::path& folder, const std::filesystem::path& relative);
  // `name` now exists in `folder` (a folder just made is known to be empty).
  void created(const std::filesystem::path& folder, const std::string& name, bool is_folder);

 private:
  struct Listing {
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> by_lower;  // ASCII lower-case to the bytewise smallest name
  };
  Listing& listing(const std::filesystem::path& folder);
  std::unordered_map<std::string, Listing> listings_;
};

}  // namespace tarnwick::core
