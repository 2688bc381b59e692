#pragma once
// The addon, catalog and GitHub work the update function starts with the
// whole application state at hand.
#include "src/app/state.h"

namespace tarnwick {

// The scan of the open client's Interface/AddOns, answered by AddonsScanned; no task without an open client.
AppTask start_addon_scan(const App& app);

// Fetches the catalog and the mods list again; the fetch comes with the catalog module.
AppTask refresh_catalogs(App& app);

// Picks where the GitHub token comes from: GH_TOKEN, then GITHUB_TOKEN, else
// the GitHub CLI when the settings allow it (its job answers with GitHub),
// else anonymous.
AppTask choose_github_token(App& app);

// Computes the recognition proposals again from the open client's scan and the catalog.
void recognize_addons(App& app);

}  // namespace tarnwick
