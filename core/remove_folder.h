#pragma once
// Removing a folder the program made itself (a staging or set-aside folder)
// with everything in it, read-only folders inside included.
#include <filesystem>
#include <system_error>

namespace tarnwick::core {

// Removes the folder's tree. When that is refused (a folder inside has no
// write or search right for its owner, as an addon's files may come), every
// folder of the tree is given the owner's rights and the removal is tried
// once more. Links are never followed: a link inside is removed, not what it
// points at, and nothing outside the tree changes. A missing folder is no
// error.
std::error_code remove_own_folder(const std::filesystem::path& folder);

}  // namespace tarnwick::core
