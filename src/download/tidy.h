#pragma once
// Tidying up what a stopped, failed or discarded download left: its torrent
// in the engine, its staging folder, an empty client folder it made, and,
// for a discarded download, the kept copy of its torrent.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "src/torrent/engine.h"

namespace tarnwick {

// Deletes the staging folder with everything in it (a folder already gone
// counts as deleted), then the ".download" folder around it once empty, and,
// when `made` (the download created the client folder), the folder above
// that if it is now empty. Failures after the first step are ignored. Blocking.
std::expected<void, std::string> remove_staging_folder(const std::filesystem::path& staging, bool made);

// Removes the ".download" folder around a staging folder when it is empty,
// and, with `made`, the folder above it when that is empty too.
void remove_empty_staging_parent(const std::filesystem::path& staging, bool made);

// The engine drops the torrent (when both are given, as one bounded
// request), then the staging folder goes; the engine's error comes first.
// Blocking.
std::optional<std::string> tidy_download(std::optional<TorrentEngine> engine, std::optional<AddedTorrent> added,
                                         std::optional<std::pair<std::filesystem::path, bool>> staging);

// A discarded download: its staging folder, then its kept copy (none when a
// client still uses the torrent). Blocking.
std::optional<std::string> discard_download_files(std::optional<std::pair<std::filesystem::path, bool>> staging,
                                                  std::optional<std::filesystem::path> kept_copy);

}  // namespace tarnwick
