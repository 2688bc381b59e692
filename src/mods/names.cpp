/*
 * Joins names into one phrase, putting the "mods-list-and" text before the last name.
 */
#include "src/mods/names.h"

#include "src/i18n.h"

namespace tarnwick {

std::string join_names_and(std::span<const std::string> names) { return join_names_with(names, "mods-list-and"); }

}  // namespace tarnwick
