#pragma once
// The client marker: the launcher's own record of a client folder, kept in
// `.tarnwick.toml` at the top of the folder. It notes where the client's
// torrent comes from, which files the last check against it found intact, and
// which mods the launcher installed with the files they placed.
//
// Every change goes through update_client_marker, which reads the file afresh,
// applies the change and writes it back under one process-wide lock; readers
// take no lock and see the old or the new file, never a mixture.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/locale.h"

namespace tarnwick::core {

// What a file looked like when it was noted.
struct Stamp {
  std::uint64_t length = 0;
  std::uint64_t modified = 0;  // last-write time, whole nanoseconds since 1970-01-01 UTC
  bool operator==(const Stamp&) const = default;
};

// Relative paths (as their writers form them) to stamps, in byte order.
using StampMap = std::map<std::string, Stamp>;

// Where the client's torrent comes from.
struct Origin {
  std::string name;
  std::string info_hash;
  std::string source;  // a magnet link, the address of a .torrent file, or a file path
  std::string client;  // the client folder's path inside the torrent, parts joined by '/'
  bool operator==(const Origin&) const = default;
};

// The outcome of the last check of the client's files against its torrent.
struct Verified {
  std::string info_hash;
  StampMap files;  // each file found intact
  bool operator==(const Verified&) const = default;
};

// One mod installed in the client. (Addon folders have a marker record of
// their own; this is the client marker's entry for a mod.)
struct ModMarker {
  std::string version;
  std::string url;
  bool set_up = false;            // the release's setup steps have run here
  std::optional<Locale> instead;  // installed in place of the client's own locale
  StampMap files;                 // the files the release placed
  bool operator==(const ModMarker&) const = default;
};

struct ClientMarker {
  std::optional<Origin> torrent;
  std::map<std::string, ModMarker> mods;  // by mod id
  std::optional<Verified> verified;
  bool empty() const { return !torrent && mods.empty() && !verified; }
  bool operator==(const ClientMarker&) const = default;
};

inline constexpr std::string_view CLIENT_MARKER_NAME = ".tarnwick.toml";

// The marker of the folder; the empty marker when it is missing or can't be
// read. Takes no lock, logs nothing.
ClientMarker read_client_marker(const std::filesystem::path& client);

// Reads the marker afresh under marker_lock, applies the change and writes it
// back through `.tarnwick.toml.partial` (or deletes the file when the marker is
// now empty). A marker that exists but can't be read is first kept beside as
// `.tarnwick.toml.broken`. Errors: Io, ConfigWrite. The change must not touch
// the marker of any client itself.
Result<void> update_client_marker(const std::filesystem::path& client,
                                  const std::function<void(ClientMarker&)>& change);

// The marker's TOML text, or the writer's message.
std::expected<std::string, std::string> serialize_client_marker(const ClientMarker& marker);

// The record of one mod: the marker's entry, else the older per-mod file
// `.tarnwick-<id>.toml`, which is then folded into the marker and deleted.
// Never fails.
std::optional<ModMarker> read_mod_marker(const std::filesystem::path& client, std::string_view mod_id);

// Whether a mod id may name a file: a-z, 0-9 and '-' only.
bool is_safe_mod_id(std::string_view mod_id);

// The older per-mod file of a mod, `.tarnwick-<id>.toml`; none for an id that
// is not safe to put in a file name.
std::optional<std::filesystem::path> per_mod_marker_file(const std::filesystem::path& client,
                                                         std::string_view mod_id);

// A last-write time as whole nanoseconds since 1970-01-01 UTC; none before
// 1970 or past what a marker can hold (2^63 - 1 ns, in the year 2262).
std::optional<std::uint64_t> modified_nanoseconds(std::int64_t seconds, std::int64_t nanoseconds);

// The stamp of a file as it is now (links followed); none when it can't be
// read or its time has no stamp.
std::optional<Stamp> stamp_of_file(const std::filesystem::path& file);

// Held from the fresh read to the write of any client marker in this process.
std::mutex& marker_lock();

}  // namespace tarnwick::core
