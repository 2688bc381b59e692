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

#include "core/torrent/check.h"
#include "core/torrent/listing.h"
#include "src/addons/message.h"
#include "src/config.h"
#include "src/mods/state.h"
#include "src/download/progress.h"
#include "src/errors.h"
#include "src/torrent/engine.h"
#include "src/torrent/source.h"
#include "toolkit/task.h"

namespace tarnwick {

// The torrent core's listing and file check are the program's own.
using core::FileCheck;
using core::TorrentListing;

// The catalog and the mods list as read from their JSON files (their readers
// come with the catalog and mods modules). Until then: text that is no JSON
// is refused (Catalog / Mods with the parser's position), a `version` other
// than 2 gives CatalogVersion / ModsVersion, and the records are left empty.
core::Result<Catalog> read_catalog(std::string_view bytes);
core::Result<Mods> read_mods_list(std::string_view bytes);

}  // namespace tarnwick
