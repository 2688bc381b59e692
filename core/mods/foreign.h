#pragma once
// The files in a client that stand in a mod's way and belong to something
// else: neither the mod's own earlier files nor a released version of them,
// nor a file that another of the given mods released or installed.
#include <filesystem>
#include <string>
#include <vector>

#include "core/mods/list.h"

namespace tarnwick::core::mods {

// The mods resolved for the client, in order, leaving out those that don't resolve.
std::vector<Mod> localize_mods(const std::vector<const Mod*>& mods, const std::filesystem::path& client);

// The files of the release (resolved) that it would write over and that
// belong to something else, as they stand on disk.
std::vector<std::string> find_overridden_files(const std::filesystem::path& client, const Mod& mod,
                                               const std::vector<FilePair>& files, const std::vector<Mod>& others);

// The mod's `excludes` that exist as files (unless all of them do), then its
// `conflicts` that exist and belong to something else. Mod and others as listed.
std::vector<std::string> find_foreign_files(const std::filesystem::path& client, const Mod& mod,
                                            const std::vector<const Mod*>& others);

// Whether some release of the mod lists the path with the digest.
bool release_lists_file(const Mod& mod, std::string_view path, std::string_view digest);

// The SHA-256 of the listed path's file in the client, when it can be read.
std::optional<std::string> client_file_digest(const std::filesystem::path& client, std::string_view path);

}  // namespace tarnwick::core::mods
