#pragma once
// The nine cases that carry a page's message: each goes to its page's
// handler, and the update function carries out the outcome.
#include <vector>

#include "src/app/state.h"

namespace tarnwick {

AppTask update_page(App& app, msg::Setup message);
AppTask update_page(App& app, msg::Recovery message);
AppTask update_page(App& app, msg::Addons message);
AppTask update_page(App& app, msg::Transfer message);
AppTask update_page(App& app, msg::Clients message);
AppTask update_page(App& app, msg::Download message);
AppTask update_page(App& app, msg::Recognize message);
AppTask update_page(App& app, msg::Game message);
AppTask update_page(App& app, msg::Patches message);

// Installs the catalog entries an import restored, in order, each as its
// card's Install would; the tasks of the installs.
std::vector<AppTask> install_restored_entries(App& app, const std::vector<core::Entry>& entries);

// Makes a client just added or downloaded the selected, open client.
AppTask adopt_client(App& app, core::ClientIdentity client);
// Removes a client folder from the settings; the selection moves to the first remaining one.
void forget_client(Config& config, const std::filesystem::path& folder);

}  // namespace tarnwick
