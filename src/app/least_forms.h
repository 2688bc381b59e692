#pragma once
// Stand-ins for the torrent engine's types, as small as the application
// loop needs them. Each is replaced by the real one when its module lands.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/addons/message.h"
#include "src/config.h"
#include "src/mods/state.h"
#include "src/download/progress.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

// A torrent's metainfo as read: name, info hash, files (core/torrent).
struct TorrentListing {
  std::string name;
  std::string info_hash;
  std::vector<std::pair<std::string, std::uint64_t>> files;  // path, length
  bool operator==(const TorrentListing&) const = default;
};

// What checking a client's files against its torrent found (core/torrent).
struct FileCheck {
  std::vector<std::string> missing;
  std::vector<std::string> different;
  std::vector<std::string> spared;
  std::vector<std::string> unexpected;
  std::uint64_t repair_bytes = 0;
  bool operator==(const FileCheck&) const = default;
};

// Where a client's torrent comes from: a magnet link, an address or a path (src/torrent).
struct TorrentSource {
  std::string text;
  bool operator==(const TorrentSource&) const = default;
};

// The BitTorrent engine's handle, kept once started (src/torrent).
struct TorrentEngine {
  std::shared_ptr<void> engine;
};

// A torrent added to the engine: its session, its handle, its shared progress (src/torrent).
struct AddedTorrent {
  std::shared_ptr<void> session;
  std::shared_ptr<void> handle;
  SharedProgress progress;
};

// The catalog and the mods list as read from their JSON files (their readers
// come with the catalog and mods modules). Until then: text that is no JSON
// is refused (Catalog / Mods with the parser's position), a `version` other
// than 2 gives CatalogVersion / ModsVersion, and the records are left empty.
core::Result<Catalog> read_catalog(std::string_view bytes);
core::Result<Mods> read_mods_list(std::string_view bytes);

}  // namespace tarnwick
