#pragma once
// The addon marker `.tarnwick.toml` at the top of each addon folder that the
// launcher installed from the catalog: where the folder came from, and a
// fingerprint (SHA-256, length, last-write time) of every file it held then.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tarnwick::core {

inline constexpr std::string_view MARKER_FILE_NAME = ".tarnwick.toml";

// The origin of an addon folder, copied from the catalog download it was
// installed from. Folders with equal markers form one installed addon.
struct Marker {
  std::string source;  // the catalog source's id
  std::string entry;   // the download's name
  std::string url;     // the address the archive was downloaded from

  friend bool operator==(const Marker&, const Marker&) = default;
};

// The fingerprint of one file.
struct Recorded {
  std::string sha256;          // 64 lower-case hexadecimal digits
  std::uint64_t length = 0;    // bytes
  std::uint64_t modified = 0;  // last write, nanoseconds since 1970; 0 when not after 1970

  friend bool operator==(const Recorded&, const Recorded&) = default;
};

// Relative path ("Libs/LibStub/LibStub.lua") to its fingerprint, in byte order.
using RecordedFiles = std::map<std::string, Recorded>;

// The whole content of a marker file.
struct Written {
  Marker marker;
  RecordedFiles files;

  friend bool operator==(const Written&, const Written&) = default;
};

// Relative path (components as UTF-8, joined with '/') to full path, in byte
// order of the relative path.
using FolderFiles = std::map<std::string, std::filesystem::path>;

// The files of an addon folder that its marker records: every entry below the
// folder that is not a folder (links followed; an entry whose metadata can't
// be read counts as a file). Names beginning with '.' are skipped at every
// depth. A link that leads back into a folder the walk is inside is skipped.
// Fails with Io naming the folder that could not be opened or read.
Result<FolderFiles> list_folder_files(const std::filesystem::path& folder);

// A listed file with what its metadata said while listing (links followed);
// no stamp when the metadata couldn't be read.
struct FileStamp {
  std::uint64_t length = 0;
  std::uint64_t modified = 0;  // as marker_modified gives it
};
struct ListedFile {
  std::filesystem::path path;
  std::optional<FileStamp> stamp;
};
using StampedFiles = std::map<std::string, ListedFile>;

// list_folder_files with each file's stamp, from the same metadata queries.
Result<StampedFiles> list_folder_stamps(const std::filesystem::path& folder);

// Writes the folder's marker anew from `marker` and the folder's current
// files. The file is written beside the marker first and then renamed over
// it, so an interrupted write leaves the previous marker (or none) in place.
Result<void> write_addon_marker(const std::filesystem::path& folder, const Marker& marker);

// The folder's marker, or none when it is missing, unreadable, not UTF-8, not
// TOML, or lacks one of `source`, `entry` and `url` as a string. Other keys,
// `files` included, are not looked at.
std::optional<Marker> read_addon_marker(const std::filesystem::path& folder);

// The whole marker with its file records, or none when read_addon_marker would
// give none or a file record is incomplete or of the wrong type.
std::optional<Written> read_written_marker(const std::filesystem::path& folder);

// Both readings from one read of the file.
struct MarkerRead {
  std::optional<Marker> marker;
  std::optional<Written> written;
};
MarkerRead read_marker_file(const std::filesystem::path& folder);

// The marker's text in its fixed layout; a ConfigWrite error when a text can't
// be written as TOML.
Result<std::string> render_marker(const Written& written);

// A last-write time as a marker records it: nanoseconds since 1970, 0 for a
// time not after 1970. Times past what a TOML integer holds (the year 2262)
// are recorded as the largest TOML integer.
std::uint64_t marker_modified(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace tarnwick::core
