#pragma once
// The addon, catalog and GitHub work the update function starts with the
// whole application state at hand.
#include <chrono>

#include "src/app/state.h"

namespace tarnwick {

// The scan of the open client's Interface/AddOns, answered by AddonsScanned; no task without an open client.
AppTask start_addon_scan(const App& app);

// No second catalog refresh starts within this long after one started.
inline constexpr std::chrono::seconds catalog_refresh_pause{10};

// Fetches the catalog and the mods list again, unless a catalog fetch runs or
// one started less than catalog_refresh_pause ago; a mods-list fetch still
// under way is not started twice.
AppTask refresh_catalogs(App& app);

// Picks where the GitHub token comes from: GH_TOKEN, then GITHUB_TOKEN, else
// the GitHub CLI when the settings allow it (its job answers with GitHub),
// else anonymous.
AppTask choose_github_token(App& app);

}  // namespace tarnwick
