#pragma once
// One line on an addon's saved settings: how many files, and whether the
// whole account shares them or characters keep their own. Reads only paths.
#include <filesystem>
#include <span>
#include <string>

namespace tarnwick {

// Paths may be relative to WTF, to the client folder, or absolute.
std::string saved_settings_summary(std::span<const std::filesystem::path> files);

// The changed files of an addon as one sentence: the first six named, the
// rest counted; with `reinstall`, the sentence says Reinstall puts them back.
std::string changed_files_line(std::span<const std::string> paths, bool reinstall);

}  // namespace tarnwick
