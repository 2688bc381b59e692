#pragma once
// For the Mods page: how each listed mod whose current release brings MPQ
// archives stands against a client's patches. Not installed, or at another
// release: what installing the current release would override or break.
// Installed through the launcher: which other archives override the files
// its installed archives bring. Opens no archive: facts come from the
// patch-facts cache and the client's load order.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/locale.h"
#include "core/mods/list.h"
#include "core/mods/status.h"
#include "core/mpq/load_order.h"
#include "src/patches/conflicts.h"

namespace tarnwick {

struct ModPatchReport {
  std::vector<std::string> overrides;  // overrides-tables and overrides-others texts, in order made
  std::optional<ReleaseConflicts> conflicts;
  bool operator==(const ModPatchReport&) const = default;
};

// The owners of installed mod files in the client, and every listed mod's name.
ModOwners build_mod_owners(const std::vector<core::mods::Mod>& mods, const std::filesystem::path& client);

// By mod id; a mod gets an entry only when it has texts or conflicts. Runs
// on the blocking pool; does not fail.
std::map<std::string, ModPatchReport> check_installed_mods_against_patches(
    const std::filesystem::path& client, const std::vector<core::mods::Mod>& mods,
    const std::map<std::string, core::mods::Status>& statuses, const core::mpq::LoadOrder& order, core::Locale locale,
    const std::map<std::string, core::Locale>& instead, const std::filesystem::path& cache_root);

}  // namespace tarnwick
