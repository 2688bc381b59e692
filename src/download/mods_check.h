#pragma once
// The first step of a client check: the files of the installed mods are
// measured for the progress bar and checked against their releases.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/error.h"
#include "core/mods/list.h"
#include "src/download/report.h"
#include "src/mods/state.h"

namespace tarnwick {

// The listed mods with everything a check reads of them. The application's
// list carries only names for now, so no mod is checked until the Mods page
// holds the full records.
std::vector<core::mods::Mod> listed_mods(const Mods& mods);

// The bytes of the files the installed mods' releases place in the client
// (settings files, folders and links left out).
std::uint64_t measure_mod_files(const std::filesystem::path& client, const std::vector<core::mods::Mod>& mods);

// Each listed mod's status in the client; the done counter follows the bytes
// read. A mod that can't be checked is logged and left out.
core::Result<ModStatuses> check_installed_mods(const std::filesystem::path& client,
                                               const std::vector<core::mods::Mod>& mods,
                                               const std::shared_ptr<std::atomic<std::uint64_t>>& done);

// Measures, stores the total, then checks.
core::Result<ModStatuses> run_mods_check(const std::filesystem::path& client, const std::vector<core::mods::Mod>& mods,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& done,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& total);

}  // namespace tarnwick
