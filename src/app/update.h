#pragma once
// The update function: the one place where the application state changes.
#include <optional>
#include <string>

#include "src/app/state.h"

namespace tarnwick {

// Takes one message, changes the state and returns the work that runs next. Never blocks.
AppTask update(App& app, Message message);

// The window title: always "Tarnwick".
std::string title(const App& app);

// Saves a copy of the settings on the blocking pool; answers with SettingsSaved.
AppTask save_settings(App& app);

// Whether Play may start the open client's game now: a client is open, its
// game is not recorded, the Mods page holds it not back, its files are not
// being put in place and its patches are not being looked at.
bool play_allowed(const App& app);

// Why the downloaded update can't be applied now: work under way, or a game
// started from a launcher still running; none when it can.
std::optional<std::string> describe_update_block(const App& app);

// The address of the program's web page.
inline constexpr const char* WEBSITE = "https://tarnwick.github.io/";

}  // namespace tarnwick
