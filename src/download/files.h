#pragma once
// File work of a download on the blocking pool: reading the offered client's
// Wow.exe, readying the staging folder from the client's own files, putting
// the downloaded files in place, and deleting a language of a client.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/client_torrent.h"
#include "core/clients/identity.h"
#include "core/error.h"
#include "core/locale.h"
#include "core/torrent/listing.h"
#include "src/torrent/engine.h"

namespace tarnwick {

// The staging folder of a torrent: <folder>/.download/<info hash>, one per
// torrent so that tidying one download never touches another's files; none
// for an info hash that names no file.
std::optional<std::filesystem::path> staging_folder_of(const std::filesystem::path& folder,
                                                       std::string_view info_hash);

// Where the client of the torrent lies inside `folder`: the folder joined
// with the client root (the folder itself for a client at the top).
std::filesystem::path client_place(const std::filesystem::path& folder, const core::TorrentListing& listing);

// Copies what the client already holds of the chosen files into the staging
// folder under their torrent paths (a ".disabled" twin under the torrent's
// name); a file already staged is kept. Errors: Io.
// The bytes of the files beside them that the pieces at the chosen files'
// edges hold are copied too, at their offsets, into files not staged before.
core::Result<void> ready_staging_folder(const std::filesystem::path& staging, const std::filesystem::path& folder,
                                        const core::TorrentListing& listing, const std::vector<std::uint64_t>& files);

// Readies the staging folder, then reads the pieces of the chosen files from
// it: for each piece of the torrent, whether the staging folder holds it
// intact, so that the engine fetches only the others and reads nothing again.
core::Result<std::vector<bool>> ready_staging_folder_for_repair(const std::filesystem::path& staging,
                                                                const std::filesystem::path& folder,
                                                                const core::TorrentListing& listing,
                                                                const std::vector<std::uint64_t>& files);

struct PutInput {
  std::filesystem::path staging;
  std::filesystem::path base;  // the folder the torrent downloads into
  std::vector<std::uint64_t> files;
  std::optional<core::ClientTorrent> origin;  // a new client's torrent
  std::shared_ptr<const core::TorrentListing> listing;
  std::shared_ptr<std::atomic<std::uint64_t>> counter;  // bytes put so far
};

// Moves each downloaded file over the client's (or its ".disabled" twin),
// carrying the old Wow.exe's Large-Address-Aware flag over; removes the
// staging folder, records the stamps and, for a new client, its origin, and
// reads the new client. Errors: Io and the marker's and the client's.
core::Result<std::optional<core::ClientIdentity>> put_files_in_place(const PutInput& input);

// The put step: the engine lets go of the torrent, a downloaded Wow.exe must
// be a supported client, then the files go in place. The text to show on failure.
std::expected<std::optional<core::ClientIdentity>, std::string> put_downloaded_files(
    PutInput input, std::optional<TorrentEngine> engine, std::optional<AddedTorrent> added);

// Identifies the client in `folder` and deletes its Data/<locale> folder.
core::Result<void> delete_language_job(const std::filesystem::path& folder, core::Locale locale);

}  // namespace tarnwick
