#pragma once
// The Addons page's one-line texts: names as one phrase, and what an addon
// action or a replacement does, for the log, the toasts and the running work.
#include <span>
#include <string>

#include "src/addons/page.h"

namespace tarnwick {

// None gives the empty text, one the name itself, more "a, b and c".
std::string list_names(std::span<const std::string> names);

// "Uninstalling Bagnon: 2 folders", "Repairing Outer", …
std::string describe_addon_action(const AddonAction& action);
// The title of the error shown when the action's job fails.
std::string describe_addon_action_failure(const AddonAction& action);

// "Installing Bagnon: uninstalling Combuctor first".
std::string describe_replace(const PendingReplace& pending);

}  // namespace tarnwick
