#pragma once
// The facts of a downloaded mod release's MPQ archives, for the conflict
// analysis against a client's patches: each archive checked against its
// listed SHA-256, then taken from the patch-facts cache or read and cached.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/error.h"
#include "core/locale.h"
#include "core/mods/list.h"
#include "core/mpq/facts.h"

namespace tarnwick::core::mods {

// A release's downloads, by address ("{locale}" filled in), held by the caller.
using DownloadedFiles = std::map<std::string, std::span<const std::uint8_t>>;

// By the digest the release lists for each archive.
using ReleaseFacts = std::map<std::string, mpq::Facts>;

// Whether a release path names an MPQ archive: longer than ".mpq", ending in
// it in any letter case.
bool is_archive_path(std::string_view path);

// Whether one of the release's files, or of its per-language files, is an
// MPQ archive.
bool release_has_archives(const Release& release);

// Resolves the release for the client, unpacks the downloads that carry its
// archives into a temporary folder (in `work_folder` when given, else in the
// system's), checks each archive's digest and gives its facts. Errors:
// NoLanguage, Io, Undownloaded, the unpacking's errors, NotInRelease,
// Checksum. The temporary folder is gone on every way out.
Result<ReleaseFacts> inspect_release_archives(const std::filesystem::path& client, const Mod& mod,
                                              const Release& release, const DownloadedFiles& downloads,
                                              std::optional<Locale> instead,
                                              const std::optional<std::filesystem::path>& work_folder,
                                              const std::filesystem::path& cache_root);

}  // namespace tarnwick::core::mods
