#pragma once
// Which files of an installed addon folder no longer match what its marker
// recorded: recorded files that are gone or whose content differs, and files
// added since.
#include <filesystem>
#include <string>
#include <vector>

#include "core/addons/marker.h"

namespace tarnwick::core {

// The relative paths of the changed files, in byte order. A folder without a
// valid marker, or one that can't be listed, gives the empty list. A marker
// holding no file records is completed from the folder's current files (a
// failure to write it is ignored), and the result is then empty.
std::vector<std::string> find_changed_files(const std::filesystem::path& folder);

// The same check against a marker already read.
std::vector<std::string> find_changed_files(const std::filesystem::path& folder, const Written& written);

}  // namespace tarnwick::core
