#pragma once
// Checking a client's files against its torrent, piece by piece with SHA-1:
// which files are missing, which differ, which mods replaced, and which files
// of the client folder the torrent doesn't have. Files whose stamp still
// equals the one the last check recorded are not read again; the player's own
// files and the files mods replaced are never judged; a file's ".disabled"
// twin stands for it; a Wow.exe that differs only in its Large-Address-Aware
// flag counts as intact. Ends by recording the stamps of the intact files.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/clients/marker.h"
#include "core/error.h"
#include "core/torrent/listing.h"

namespace tarnwick::core {

// The files installed mods placed in a client: the ASCII-lower-cased path
// relative to the client folder ('/'-separated) to the id of the mod.
using ModFiles = std::map<std::string, std::string>;

struct FileCheck {
  std::vector<std::size_t> missing;    // neither the file nor its ".disabled" twin, ascending
  std::vector<std::size_t> different;  // present but not as the torrent has it, ascending
  std::vector<std::size_t> spared;     // replaced by mods and left alone, ascending
  std::vector<std::string> unexpected;  // relative to the client folder, own case, byte order
  bool operator==(const FileCheck&) const = default;
};

struct CheckOptions {
  unsigned threads = 0;  // threads hashing pieces; 0: one per core
};

// Checks the client the torrent fills when it downloads into `base`. The
// progress counter gets the end of each piece (bytes, in piece order); the
// stop flag is looked at after each piece and ends the check with nothing,
// recording nothing. Errors: Io (attributes that can't be read, a file of a
// piece that can't be opened or read).
Result<std::optional<FileCheck>> check_client_files(const std::filesystem::path& base, const TorrentListing& listing,
                                                    const ModFiles& mod_files,
                                                    std::shared_ptr<std::atomic<std::uint64_t>> progress,
                                                    std::shared_ptr<std::atomic<bool>> stop,
                                                    const CheckOptions& options = {});

// `folder` joined with `relative` when anything exists there, else with its
// ".disabled" twin when that exists, else none. The first `exact_prefix`
// bytes of `relative` (a client root, ending in '/') are joined as written;
// every later part is found ignoring ASCII case (the exact name first, else
// the bytewise smallest match), the twin likewise.
std::optional<std::filesystem::path> find_file_or_disabled(const std::filesystem::path& folder,
                                                           std::string_view relative,
                                                           std::string_view exact_prefix = {});

// The file's stamp when it is a regular file (links followed) of exactly
// `length` bytes whose last-write time a marker can hold; else none.
std::optional<Stamp> current_stamp(const std::filesystem::path& file, std::uint64_t length);

// "X.disabled" becomes "X"; anything else gets ".disabled" appended.
std::string toggle_disabled_name(std::string_view name);

// Appends the files below `folder` as prefix + their relative paths, skipping
// the launcher's folders, the player's folders and, at the top, the staging
// and prefix folders. A folder that can't be listed is logged and skipped.
void list_unexpected_files(const std::filesystem::path& folder, std::string_view prefix,
                           std::vector<std::string>& out);

// Whether a file of the client folder is to be reported as not in the
// torrent. `torrent_names`: the lower-cased paths of the torrent's files below
// the client root; `on_disk`: the lower-cased paths of the files found.
bool is_unexpected_file(const std::set<std::string>& torrent_names, const std::set<std::string>& on_disk,
                        const ModFiles& mod_files, std::string_view path);

}  // namespace tarnwick::core
