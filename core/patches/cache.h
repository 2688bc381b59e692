#pragma once
// The patch-facts cache: one JSON file of facts per archive of each client
// (<root>/<client key>/<archive key>.json) and one per mod release
// (<root>/releases/<sha256>.json), read back instead of inspecting again while
// the archive is unchanged. Nothing here fails: a damaged, foreign or stale
// file is a miss, and a file that can't be written or removed is a warning in
// the log (target tarnwick_core::patches::cache).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "core/mpq/facts.h"

namespace tarnwick::core::patches {

// The envelope of one archive's facts.
struct Archive {
  std::uint32_t format = 1;
  std::string path;           // the archive key: its path as the Data listing names it
  std::uint64_t size = 0;     // bytes, when inspected
  std::uint64_t modified = 0; // last-write time, nanoseconds since 1970
  std::string pool;           // the locale code the archive was inspected for
  mpq::Facts facts;
};

// The envelope of a mod release's facts.
struct Release {
  std::uint32_t format = 1;
  std::string sha256;  // lower case
  mpq::Facts facts;
};

// The first 8 bytes of the text's SHA-256 as 16 lowercase hex digits.
std::string short_digest_hex(std::string_view text);

// <root>/<short digest of the client folder's real path, or of the path as
// given when it has none>.
std::filesystem::path client_cache_folder(const std::filesystem::path& root, const std::filesystem::path& client);
std::filesystem::path archive_cache_path(const std::filesystem::path& root, const std::filesystem::path& client,
                                         std::string_view archive_key);
// Nothing unless the digest is exactly 64 hex digits (either case).
std::optional<std::filesystem::path> release_cache_path(const std::filesystem::path& root, std::string_view digest);

// The cached facts when the file reads and its format, key, size, time and
// pool all match the archive as it is now.
std::optional<mpq::Facts> read_cached_archive(const std::filesystem::path& root, const std::filesystem::path& client,
                                              std::string_view archive_key, std::string_view pool);
std::optional<mpq::Facts> read_cached_release(const std::filesystem::path& root, std::string_view digest);

// A root or target that is not absolute keeps no cache: writes, prunes and
// drops do nothing.
// Writes through a fresh ".tmp??????" file in the target's folder, renamed
// over the target; a failure is logged, never returned.
void write_cache_file(const std::filesystem::path& target, const Archive& record);
void write_cache_file(const std::filesystem::path& target, const Release& record);

// Removes every file of the client's cache folder but those of `keys`.
void prune_client_cache(const std::filesystem::path& root, const std::filesystem::path& client,
                        std::span<const std::string> keys);
// Removes the client's cache folder with everything in it.
void drop_patch_cache(const std::filesystem::path& root, const std::filesystem::path& client);

// The envelopes' JSON readers, for whole documents.
JsonResult<Archive> read_archive_record(std::string_view text);
JsonResult<Release> read_release_record(std::string_view text);

}  // namespace tarnwick::core::patches
