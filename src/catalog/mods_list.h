#pragma once
// The one place the catalog fetch and the start-up read call the mods-list
// reader through. Until the mods records land this reads what the loop
// keeps of a mod (its name and platforms) with the list's format rules.
#include <string_view>

#include "core/error.h"
#include "src/mods/state.h"

namespace tarnwick {

// A whole mods-list document: Mods when it does not read, ModsVersion when it
// is well-formed but not of format version 2.
core::Result<Mods> read_mods_list(std::string_view bytes);

}  // namespace tarnwick
