#pragma once
// The start-up batch, opening a client, the header's client pick, and
// moving the keyboard focus to a text field.
#include <filesystem>
#include <string>

#include "src/app/state.h"

namespace tarnwick {

// Opens the selected client (else the first, else the add-a-client form),
// refreshes the catalog, checks for a newer version and picks the GitHub
// token's source. Runs once per window process.
AppTask start_tasks_after_boot(App& app);
// Makes `folder` the client being opened and identifies it on the blocking pool.
AppTask open_client(App& app, std::filesystem::path folder);
// The header's pick: selects, reads when the Clients page is shown, opens and saves.
AppTask select_client(App& app, std::filesystem::path folder);
// Moves the keyboard focus to the text input with this widget id.
AppTask focus_input(const std::string& id);

}  // namespace tarnwick
