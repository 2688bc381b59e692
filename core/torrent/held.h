#pragma once
// The pieces a folder laid out as a torrent lays it out (every file at its
// torrent path, as the engine writes them) already holds intact: read from
// there and compared with their SHA-1 digests, so that the engine can be told
// what it has without reading it all again.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/torrent/listing.h"

namespace tarnwick::core {

// Where each file starts in the torrent's bytes, and one more entry: the end.
std::vector<std::uint64_t> file_offsets(const TorrentListing& listing);

// The pieces that hold a byte of one of the files (padding and empty files
// hold none), ascending and without repeats.
std::vector<std::uint64_t> pieces_of_files(const TorrentListing& listing, const std::vector<std::uint64_t>& files);

// For each piece of the listing: it is in `pieces`, every byte of it was read
// from the regular files under `folder` (padding as zeros), and their digest
// is the torrent's. A file that is missing, short or can't be read leaves its
// pieces out; nothing is ever judged held on a guess. `threads` 0: one per core.
std::vector<bool> held_pieces(const std::filesystem::path& folder, const TorrentListing& listing,
                              const std::vector<std::uint64_t>& pieces, unsigned threads = 0);

struct JudgedPiece {
  std::uint64_t piece = 0;
  bool held = false;
};

// Copies the regular file `from` to `to`, which must not exist yet, with its
// permission bits, and judges on the way, from the very bytes written, each
// piece that lies wholly inside file `index` of the listing: the bytes at
// their place in the file, compared with the piece's digest. A piece the copy
// doesn't cover whole (the file is short) is not judged, nor is a piece that
// reaches into another file: `held_pieces` reads those from where the copy
// put them. Errors: the system's, from reading or writing.
std::expected<std::vector<JudgedPiece>, std::error_code> copy_and_judge(const std::filesystem::path& from,
                                                                        const std::filesystem::path& to,
                                                                        const TorrentListing& listing, std::size_t index);

}  // namespace tarnwick::core
