#pragma once
// The Mods page of the selected client: a notice about MPQ archives no mod
// accounts for (with its set-aside question), the cards of the listed mods,
// and a warning about servers.
#include <filesystem>

#include "src/mods/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

toolkit::Element<ModsMessage> view_mods_page(const ModsPage& page, const std::filesystem::path& client,
                                             bool game_running);

}  // namespace tarnwick
