#pragma once
// The font-face cache file: the result of the last scan of the installed
// fonts (the folders and files seen, with their modification stamps, and
// every face found in them), so that a start where nothing changed enters the
// faces straight from the file without opening any font.
//
// Layout (little-endian, no padding): "QLFC", u32 version 1, u32 folder
// count and folder records (string path, u64 seconds, u32 nanoseconds), u32
// file count and file records (string path, u64 seconds, u32 nanoseconds,
// u64 length), u32 face count and face records (u32 file index, u32 face
// index, u32 family count and family strings, string PostScript name, u8
// style 0 normal / 1 italic / 2 oblique, u16 weight, u8 stretch 1..9, u8
// monospaced). A string is a u32 byte count and that many bytes of UTF-8.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "quillery/font/database.h"

namespace quillery {

enum class FontCacheOutcome {
  Loaded,   // the faces came from the cache file
  Scanned,  // the system fonts were scanned (and the file rewritten)
};

// Fills an empty database from the cache file when it is intact and nothing
// it lists changed; otherwise loads the system's installed fonts and writes
// the file anew (through "<path>.<pid>.tmp", flushed and renamed). Never
// fails: a bad file costs a scan, a failed write a warning.
FontCacheOutcome load_font_cache(Database& db, const std::filesystem::path& cache_path);

// The file image for a database's file-backed faces, with the folders the
// last scan walked and the current stamps of every folder and file.
std::vector<std::uint8_t> encode_font_cache(const Database& db);

// The faces of a cache image when it is intact and every folder and file it
// lists is unchanged on disk; nothing otherwise. Every count is checked
// against the bytes left before anything is reserved.
std::optional<std::vector<FaceInfo>> decode_font_cache(std::span<const std::uint8_t> bytes);

// The temporary file a process writes the cache through.
std::filesystem::path font_cache_temp_path(const std::filesystem::path& cache_path, long pid);

}  // namespace quillery
