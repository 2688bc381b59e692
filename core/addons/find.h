#pragma once
// Finding the addon folders in a tree on disk (an unpacked archive, or a
// folder the user picked) and the name each must be installed under: the game
// loads an addon only from Interface/AddOns/<Name>/<Name>.toc. Reads only.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addons/toc.h"
#include "core/error.h"

namespace tarnwick::core {

// One addon folder found in a tree.
struct FoundFolder {
  std::filesystem::path path;
  std::string name;  // the stem of the chosen .toc, as spelled in its file name
  std::filesystem::path toc;

  friend bool operator==(const FoundFolder&, const FoundFolder&) = default;
};

// A .toc file seen in one folder.
struct TocCandidate {
  std::string stem;  // the file name before its last dot
  std::filesystem::path path;
};

// One line of the preview of a picked archive or folder.
struct FoundAddon {
  std::string name;
  std::string location;  // where the folder sits below the picked root
  Toc toc;

  friend bool operator==(const FoundAddon&, const FoundAddon&) = default;
};

struct ExaminedFolder {
  std::vector<std::filesystem::path> subfolders;  // sorted; no ".x" or "__MACOSX"
  std::vector<TocCandidate> candidates;           // unsorted
};

// The folder's plain subfolders (links are not followed) and its .toc files.
Result<ExaminedFolder> examine_folder(const std::filesystem::path& folder);

// The .toc that names the folder's addon: the one named like the folder, else
// the first whose interface is 30300, else the one with the shortest stem
// (candidates ordered by stem length, then stem bytes).
std::optional<TocCandidate> choose_toc(const std::filesystem::path& folder, std::vector<TocCandidate> candidates);

// Every addon folder of the tree under `root` (the root included): breadth
// first, not below a folder that has a .toc; then the addons nested in those
// that must be installed on their own. No two names equal ignoring ASCII case.
Result<std::vector<FoundFolder>> find_addon_folders(const std::filesystem::path& root);

// Appends the addons nested in `outer` that depend on it and that it does not
// load files from by path.
Result<void> collect_nested_folders(const FoundFolder& outer, std::vector<FoundFolder>& list);

// Whether the outer addon's .toc files or any .xml file in its tree mention
// the nested folder's name followed by '/' or '\' (any letter case).
Result<bool> parent_loads_folder(const FoundFolder& outer, const std::filesystem::path& nested);

// Appends unless a listed entry has the same name ignoring ASCII case.
bool push_found_folder(std::vector<FoundFolder>& list, FoundFolder folder);

// The preview: one line per found folder with its parsed .toc; NoAddon when
// nothing is found.
Result<std::vector<FoundAddon>> list_found_addons(const std::filesystem::path& root);

// The text of one path component.
std::string component_text(const std::filesystem::path& component);

}  // namespace tarnwick::core
