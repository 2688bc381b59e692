#pragma once
// The Addons page's one-line texts: names as one phrase, and what an addon
// action or a replacement does, for the log, the toasts and the running work.
#include <filesystem>
#include <span>
#include <string>

#include "src/addons/page.h"

namespace tarnwick {

// None gives the empty text, one the name itself, more "a, b and c".
std::string list_names(std::span<const std::string> names);

// Each name between double quotes, then joined as `list_names` joins them.
std::string list_quoted_names(std::span<const std::string> names);

// The path from `base` with "/" between its components when it lies under
// `base`, else the whole path.
std::string relative_path_text(const std::filesystem::path& base, const std::filesystem::path& path);

// "Uninstalling Bagnon: 2 folders", "Repairing Outer", …
std::string describe_addon_action(const AddonAction& action);
// The title of the error shown when the action's job fails.
std::string describe_addon_action_failure(const AddonAction& action);

// "Installing Bagnon: uninstalling Combuctor first".
std::string describe_replace(const PendingReplace& pending);

}  // namespace tarnwick
