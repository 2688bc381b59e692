#pragma once
// The banners of the selected client's mods: the job under way, the repair a
// mod needs before the game can start, or the note of a mod's last job.
#include <cstddef>
#include <filesystem>
#include <optional>

#include "src/mods/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// The banner of the first mod from `position` on that has one, with
// `position` moved past it; none when no mod further on has a banner.
std::optional<toolkit::Element<ModsMessage>> view_mods_banner(const ModsPage& page, const std::filesystem::path& client,
                                                              bool game_running, std::size_t& position);

}  // namespace tarnwick
