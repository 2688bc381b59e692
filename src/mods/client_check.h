#pragma once
// The mods check of a client: every listed mod against one client folder,
// giving what the Mods page draws its cards, banners and notices from. The
// read before a torrent check runs it with a byte counter.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/mods/list.h"
#include "src/mods/state.h"

namespace tarnwick {

// Never fails as a whole: a mod that can't be checked is logged and read
// without noting; unreadable files and folders count as absent. With a
// counter every file is read and its bytes are added to it.
ClientMods check_client_mods(const std::filesystem::path& client, const Mods& mods,
                             const std::shared_ptr<std::atomic<std::uint64_t>>& counter = nullptr);

}  // namespace tarnwick
