#pragma once
// The one place the catalog fetch and the start-up read call the mods-list
// reader through.
#include <string_view>

#include "core/error.h"
#include "core/mods/list.h"

namespace tarnwick {

// A whole mods-list document, through the safety filter: Mods when it does
// not read, ModsVersion when it is well-formed but not of format version 2.
core::Result<core::mods::Mods> read_mods_list(std::string_view bytes);

}  // namespace tarnwick
