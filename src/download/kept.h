#pragma once
// The launcher's own copies of client torrents, kept under their info hash so
// that a later job still has the torrent when its source no longer gives it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/client_torrent.h"
#include "core/torrent/listing.h"
#include "src/torrent/engine.h"

namespace tarnwick {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// 40 lower-case hexadecimal digits: the only info hash that names a file.
bool is_kept_info_hash(std::string_view info_hash);

// <folder>/<info hash>.torrent; none for an info hash that is not 40
// lower-case hexadecimal digits.
std::optional<std::filesystem::path> kept_copy_path(const std::filesystem::path& folder, std::string_view info_hash);

// Writes the metainfo as received, through a partial file and a rename, so
// that a crash never leaves a torn copy. The text is "{path}: {error}".
// Blocking.
std::expected<void, std::string> write_kept_torrent(const std::filesystem::path& path, const SharedBytes& bytes);

struct KeptTorrent {
  SharedBytes bytes;
  std::shared_ptr<const core::TorrentListing> listing;
  std::optional<TorrentEngine> engine;
};

// The kept copy of the client's torrent; an unreadable copy is replaced by
// the torrent the peers share (and kept again). Blocking.
std::expected<KeptTorrent, std::string> read_kept_torrent(const std::vector<PeerAddress>& peers,
                                                          const core::ClientTorrent& torrent,
                                                          const std::filesystem::path& kept_folder,
                                                          std::optional<TorrentEngine> engine);

}  // namespace tarnwick
