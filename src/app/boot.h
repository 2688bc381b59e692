#pragma once
// Boot: the window's application state built from the environment, the
// settings file and what earlier runs kept, and the first task.
#include <filesystem>
#include <string>
#include <utility>

#include "src/app/state.h"

namespace tarnwick {

// Reports a self-update that failed, empties the update folder, reads the
// settings (or sets up the recovery screen), applies the language, builds
// the two HTTP clients, shows the catalog and the mods list fetched last
// time and moves kept torrents to their current folder. The task is the
// start-up batch, or none while the recovery screen is shown.
std::pair<App, AppTask> boot();

// The program's version, as the log and the release check name it.
inline constexpr const char* PROGRAM_VERSION = "2.2.0";

// "Downloads are unavailable: {error}" in the current language.
std::string downloads_unavailable_text(const std::string& error);

// The program's folder in the local application-data folder, and its parts.
std::filesystem::path local_program_folder();
std::filesystem::path patch_cache_folder();

}  // namespace tarnwick
