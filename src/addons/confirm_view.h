#pragma once
// The Addons page's two questions: the confirmation of an uninstall, repair
// or deletion of saved settings, and the question whether a catalog install
// may replace the addons whose folders it would overwrite.
#include <filesystem>

#include "src/addons/page.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// The pending action's panel; saved files are shown from `client`, the
// selected client's folder.
toolkit::Element<AddonsMessage> view_addon_confirmation(const AddonAction& action, const std::filesystem::path& client,
                                                        bool game_running);

// The replace question of a catalog install; Replace is disabled while a
// replaced addon is required by others.
toolkit::Element<AddonsMessage> view_install_conflict(const PendingReplace& pending);

}  // namespace tarnwick
