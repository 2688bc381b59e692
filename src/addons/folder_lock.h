#pragma once
// The AddOns folders that running installs, uninstalls, repairs and marker
// jobs are changing: none of those starts while another holds one of its
// folders, and a repair holds the whole of AddOns.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct AddonFolderLock {
  std::set<std::string> held;  // ASCII lower-case folder names
  std::optional<std::string> whole;  // the folder a running repair changes
};

// What blocks a start: the held names among those asked for (as the caller
// spelled them, in its order), or the folder a repair is changing.
struct FolderBusy {
  std::vector<std::string> folders;
  std::optional<std::string> repairing;
};

// Holds every name when none is held and no repair runs; else what blocks it.
// Names are compared ignoring ASCII case.
std::optional<FolderBusy> hold_folders(AddonFolderLock& lock, const std::vector<std::string>& names);
// Holds the whole of AddOns for a repair of `folder`: only when nothing is
// held; else what blocks it.
std::optional<FolderBusy> hold_all_folders(AddonFolderLock& lock, const std::string& folder);
// Lets the names go (and the whole folder, when `whole` is set).
void release_folders(AddonFolderLock& lock, const std::vector<std::string>& names);
void release_all_folders(AddonFolderLock& lock);
bool is_folder_held(const AddonFolderLock& lock, std::string_view name);

}  // namespace tarnwick
