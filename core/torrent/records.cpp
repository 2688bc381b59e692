/*
 * Records and reads the client marker's two torrent records: the origin of the client's torrent
 * and the record of files the last check found intact. Paths are compared as lists of their
 * non-empty components, which is how split_relative_path places the client folder below the
 * torrent's folder. Reading and writing the Verified record both find the marker through
 * client_folder_for_torrent from the same base and files, so the reader sees what the writer
 * stored.
 */
#include "core/torrent/records.h"

#include <algorithm>

#include "core/text.h"
#include "core/torrent/layout.h"

namespace tarnwick::core {
namespace {

// The path's parts, without the empty ones a trailing or doubled slash makes.
std::vector<std::string> parts_of(const std::filesystem::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    if (!part.empty()) parts.push_back(part.string());
  }
  return parts;
}

}  // namespace

std::optional<std::string> split_relative_path(const std::filesystem::path& folder, const std::filesystem::path& base) {
  const auto folder_parts = parts_of(folder);
  const auto base_parts = parts_of(base);
  // The size check must come first, because std::equal with three iterators reads as many folder
  // parts as base has; for folder /g/wow/client and base /g/wow the prefix matches and the loop
  // below gives "client/".
  if (base_parts.size() > folder_parts.size() ||
      !std::equal(base_parts.begin(), base_parts.end(), folder_parts.begin())) {
    return std::nullopt;
  }
  std::string out;
  // Every part is followed by '/', so a non-empty result always ends in '/', and a folder equal to
  // base gives the empty text.
  for (std::size_t i = base_parts.size(); i < folder_parts.size(); ++i) {
    out += lossy_utf8(folder_parts[i]);
    out += '/';
  }
  return out;
}

Result<void> record_torrent_origin(const std::filesystem::path& client, const ClientTorrent& torrent) {
  Origin origin{torrent.name, torrent.info_hash, torrent.source,
                split_relative_path(client, torrent.folder).value_or("")};
  return update_client_marker(client, [&](ClientMarker& marker) { marker.torrent = origin; });
}

std::optional<Verified> read_verified_files(const std::filesystem::path& base, const TorrentListing& listing) {
  auto marker = read_client_marker(client_folder_for_torrent(base, listing.files));
  // A record made against another info hash counts as absent, so the files of a changed torrent
  // are checked again rather than trusted from the old record.
  if (!marker.verified || marker.verified->info_hash != listing.info_hash) return std::nullopt;
  return std::move(marker.verified);
}

Result<void> record_verified_files(const Verified& record, const std::filesystem::path& base,
                                   const std::vector<ListingFile>& files) {
  return update_client_marker(client_folder_for_torrent(base, files),
                              [&](ClientMarker& marker) { marker.verified = record; });
}

}  // namespace tarnwick::core
