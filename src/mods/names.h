#pragma once
// A list of names as one phrase on the Mods page and in its conflict texts.
#include <span>
#include <string>

namespace tarnwick {

// None: empty; one: itself; more: all but the last joined with ", ", then
// "mods-list-and" with the last.
std::string join_names_and(std::span<const std::string> names);

}  // namespace tarnwick
