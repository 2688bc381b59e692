#pragma once
// The torrent types the application loop names, from the torrent core and engine.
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
#include "src/addons/page.h"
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

}  // namespace tarnwick
