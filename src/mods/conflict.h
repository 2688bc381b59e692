#pragma once
// Whether installing a mod would clash with what a client already holds: a
// release that would break the client's patches, an installed alternative,
// or another installed mod using one of its file names.
#include <filesystem>
#include <optional>
#include <string>

#include "core/mods/list.h"
#include "src/mods/state.h"

namespace tarnwick {

// The text telling the clash, or none; none before the client's first mods
// check. Reads the page only.
std::optional<std::string> describe_mod_conflict(const ModsState& page, const std::filesystem::path& client,
                                                 const core::mods::Mod& mod);

}  // namespace tarnwick
