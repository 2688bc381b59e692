#pragma once
// The safety filter between a parsed mods list and the code that turns its
// paths into file names in a client: a release or mod that breaks a rule is
// dropped whole, silently.
#include <string_view>

#include "core/mods/list.h"

namespace tarnwick::core::mods {

// A relative path in "/" form that can't leave the client folder: not empty,
// no ":", "\" or NUL, and no empty, "." or ".." part.
bool is_safe_path(std::string_view path);

// Whether a release may stay: safe paths everywhere, `from` keys naming its
// own files, "{locale}" in the address of a per-language release, at least
// one file, and setup steps that run one of its `files`.
bool keep_release(const Release& release);

// Drops the refused releases (the others keep their order), then tells
// whether the mod may stay.
bool keep_mod(Mod& mod);

}  // namespace tarnwick::core::mods
