#pragma once
// The client marker's torrent records: where the client's torrent comes from
// (Origin) and the stamps of the files the last check found intact
// (Verified). Every update is a change passed to update_client_marker, so it
// holds the marker lock from the read to the rename and keeps the mods'
// entries as they are.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/client_torrent.h"
#include "core/clients/marker.h"
#include "core/error.h"
#include "core/torrent/listing.h"

namespace tarnwick::core {

// Sets the marker's Origin from the torrent; its `client` is the client
// folder's place below the torrent's folder. Errors: Io, ConfigWrite.
Result<void> record_torrent_origin(const std::filesystem::path& client, const ClientTorrent& torrent);

// The Verified record of the client the torrent fills in `base`, when it was
// made against this torrent (same info hash); else none. Takes no lock.
std::optional<Verified> read_verified_files(const std::filesystem::path& base, const TorrentListing& listing);

// Replaces the Verified record of the client the torrent fills in `base`.
// Errors: Io, ConfigWrite.
Result<void> record_verified_files(const Verified& record, const std::filesystem::path& base,
                                   const std::vector<ListingFile>& files);

// The folder's path below `base` as its parts joined by '/' with a trailing
// '/', the empty text for the base itself; none when it is not below it.
// Whole parts are compared, byte for byte.
std::optional<std::string> split_relative_path(const std::filesystem::path& folder, const std::filesystem::path& base);

}  // namespace tarnwick::core
