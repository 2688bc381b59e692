#pragma once
// The sentences telling which of a client's patches a mod release would
// break: one per needing archive, per whether the providers belong to the mod
// being installed, and per set of file kinds concerned.
#include <span>
#include <string>
#include <vector>

#include "core/mods/list.h"
#include "core/mpq/findings.h"
#include "src/patches/conflicts.h"

namespace tarnwick {

// The same records in any order give the same texts in the same order.
std::vector<std::string> patch_break_texts(std::span<const core::mpq::BrokenNeed> needs, const ModOwners& owners,
                                           const core::mods::Mod& mod);

}  // namespace tarnwick
