#pragma once
// The first tasks of a download or check: getting the torrent (from its
// source, the kept copy or the peers), making sure it holds a client,
// settling the folder it downloads into, and tying a client to its torrent.
// Every body here is blocking: the jobs run them on the blocking pool.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client_torrent.h"
#include "core/torrent/listing.h"
#include "src/download/record.h"
#include "src/torrent/source.h"

namespace tarnwick {

// The torrent's bytes as a listing that holds a client, or the text to show.
std::expected<core::TorrentListing, std::string> read_client_listing(const std::vector<std::uint8_t>& bytes);

// Whether the folder holds anything but the staging folder: true (taken),
// false (free, or missing) or "{path}: {error}".
std::expected<bool, std::string> folder_is_taken(const std::filesystem::path& folder);

// The sub-folder name for a torrent: forbidden and control characters become
// "_", white space is trimmed, trailing dots and blanks go, and a name past
// 255 bytes is cut at a character boundary; the fallback when nothing is left.
std::string torrent_folder_name(std::string_view name, std::string_view fallback);

// What is stored as the source of a client's torrent: a magnet link or an
// address as given; for a file, a magnet link made from the listing.
std::string make_magnet_link(const TorrentSource& source, const core::TorrentListing& listing);

// A new client: the torrent from its source, and the chosen folder (or its
// sub-folder named after the torrent) to download into.
std::expected<FoundTorrent, std::string> set_up_new_client(const std::filesystem::path& folder, TorrentSource source,
                                                           std::vector<PeerAddress> peers, TorrentWebClient web_client,
                                                           std::optional<TorrentEngine> engine);

// An unfinished download: its torrent from the kept copy (or the peers).
std::expected<FoundTorrent, std::string> set_up_resume(const core::ClientTorrent& torrent,
                                                       const std::filesystem::path& kept_folder,
                                                       std::vector<PeerAddress> peers,
                                                       std::optional<TorrentEngine> engine);

// A client without a torrent checked against the one the user names: the
// client folder must sit where the torrent puts its client; the torrent is
// then kept and noted in the client's marker.
std::expected<FoundTorrent, std::string> set_up_check_against(const std::filesystem::path& client,
                                                              const std::filesystem::path& kept_folder,
                                                              std::vector<PeerAddress> peers,
                                                              TorrentWebClient web_client, TorrentSource source,
                                                              std::optional<TorrentEngine> engine);

// A client's torrent fetched again from its source, falling back to the kept
// copy; a replaced torrent is followed only when it holds the client in the
// same place.
std::expected<FoundTorrent, std::string> refetch_client_torrent(const core::ClientTorrent& torrent,
                                                                const std::filesystem::path& client,
                                                                const std::filesystem::path& kept_folder,
                                                                std::vector<PeerAddress> peers,
                                                                TorrentWebClient web_client,
                                                                std::optional<TorrentEngine> engine);

// Notes the torrent's origin in the client's marker unless it holds it
// already; a failure is only logged.
void note_torrent_source(const std::filesystem::path& client, const core::ClientTorrent& torrent);

}  // namespace tarnwick
