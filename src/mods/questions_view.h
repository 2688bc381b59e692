#pragma once
// The two questions a mod card asks on itself: whether to remove the mod
// (and its settings), and whether to install or update it although files
// that belong to something else would be overridden.
#include <filesystem>
#include <optional>

#include "core/mods/list.h"
#include "src/mods/card_values.h"
#include "src/mods/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// The removal panel, when the page's removal question is about this mod in
// this client and the mod is present.
std::optional<toolkit::Element<ModsMessage>> view_removal_question(const ModsPage& page,
                                                                   const std::filesystem::path& client,
                                                                   const core::mods::Mod& mod,
                                                                   const ModCardValues& card);

// The install confirmation, when the page's question is about this mod in
// this client and there is something to ask about.
std::optional<toolkit::Element<ModsMessage>> view_anyway_question(const ModsPage& page,
                                                                  const std::filesystem::path& client,
                                                                  const core::mods::Mod& mod,
                                                                  const ModCardValues& card);

}  // namespace tarnwick
