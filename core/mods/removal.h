#pragma once
// What of a mod is in a client, and taking it out again. The mod given is
// always the mod resolved for the client.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/mods/list.h"

namespace tarnwick::core::mods {

// Whether the client marker (or an older per-mod file) records the mod.
bool is_mod_recorded(const Mod& mod, const std::filesystem::path& client);

// Every path any release lists in its `files`, the settings left out.
std::set<std::string> collect_release_files(const Mod& mod);

// Whether the mod is in the client, recorded or installed by hand: two of
// its files present, or one whose content a release lists. Files the other
// mods list too are no evidence.
bool is_mod_present(const std::filesystem::path& client, const Mod& mod, const std::vector<Mod>& others);

// The paths to delete when the mod leaves, in three runs: its installed (or
// recognised) release files, the names it makes, then its settings unless
// they are kept.
std::vector<std::string> list_removal_files(const std::filesystem::path& client, const Mod& mod, bool keep_settings);

// Deletes the listed paths (a file, or a link as the link; a folder is left
// and logged), forgets the mod in the client marker and prunes the folders
// left empty. Errors: Io, ConfigWrite.
Result<void> remove_mod_files(const std::filesystem::path& client, const Mod& mod,
                              const std::vector<std::string>& paths);

// Takes the mod's entry out of the client marker and deletes its older
// per-mod file, both under the marker lock. Errors: Io, ConfigWrite.
Result<void> forget_installed_mod(const Mod& mod, const std::filesystem::path& client);

}  // namespace tarnwick::core::mods
