#pragma once
// A torrent's metainfo read into the one picture the launcher works from: its
// name, info hash, trackers, files in order and piece digests. Torrents the
// launcher can't use safely are refused with the reason.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tarnwick::core {

using PieceDigest = std::array<std::uint8_t, 20>;

struct ListingFile {
  std::string path;  // '/'-separated, relative to the folder the torrent downloads into
  std::uint64_t length = 0;
  bool padding = false;  // a padding file: zero bytes, never on disk
  bool operator==(const ListingFile&) const = default;
};

struct TorrentListing {
  std::string name;       // decoded; the info hash text when the torrent has none
  std::string info_hash;  // version 1, 40 lower-case hexadecimal digits
  std::vector<std::string> trackers;  // in metainfo order, without repeats
  std::vector<ListingFile> files;     // a file's position here is its file index
  std::vector<PieceDigest> pieces;
  std::uint32_t piece_length = 0;  // bytes of every piece but the last
  bool operator==(const TorrentListing&) const = default;
};

// The listing of a version 1 (or hybrid) metainfo. Every refusal is the error
// case Torrent with its reason. Pure: touches no file and no shared state.
Result<TorrentListing> read_torrent_listing(std::span<const std::uint8_t> metainfo);
Result<TorrentListing> read_torrent_listing(std::string_view metainfo);

// The sum of the lengths of all files, padding files included.
std::uint64_t listing_total_length(const TorrentListing& listing);

// Letters, digits and - . _ ~ stay; every other byte becomes %XX (upper-case).
std::string percent_encode(std::string_view bytes);

}  // namespace tarnwick::core
