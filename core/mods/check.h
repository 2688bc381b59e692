#pragma once
// Checking a recorded mod's files in a client against its release: contents
// by stamp or SHA-256, setup steps and Config.wtf settings.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/clients/marker.h"
#include "core/mods/list.h"
#include "core/mods/status.h"

namespace tarnwick::core::mods {

struct FileComparison {
  std::vector<std::string> missing;  // listed paths that can't be read
  std::vector<std::string> changed;  // listed paths with another digest
  StampMap stamps;                   // the files found intact that could be stamped
  bool operator==(const FileComparison&) const = default;
};

// The release's files against the client: a file whose stamp matches its
// recorded one is not read; the others are read whole and hashed. The paths
// to skip (a mod's settings) are neither compared nor stamped.
FileComparison compare_release_files(const std::filesystem::path& client, const std::vector<std::string>& skip,
                                     const std::vector<FilePair>& files, const StampMap* recorded,
                                     const std::function<void(std::uint64_t)>& progress);

// The status of the resolved mod from its marker entry; none when the mod
// isn't present. Refreshed stamps are noted in the marker when asked.
std::optional<Status> check_mod_files(const std::filesystem::path& client, const Mod& mod,
                                      const std::vector<Mod>& alternatives, CheckOptions& options);

}  // namespace tarnwick::core::mods
