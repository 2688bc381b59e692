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

// The listed mods a check reads.
std::vector<core::mods::Mod> listed_mods(const Mods& mods);

// The bytes of the files the installed mods' releases place in the client
// (settings files, folders and links left out).
std::uint64_t measure_mod_files(const std::filesystem::path& client, const std::vector<core::mods::Mod>& mods);

// Measures, stores the total, then runs the client's mods check with the
// done counter following the bytes read.
core::Result<ClientMods> run_mods_check(const std::filesystem::path& client, const std::vector<core::mods::Mod>& mods,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& done,
                                         const std::shared_ptr<std::atomic<std::uint64_t>>& total);

}  // namespace tarnwick
