#pragma once
// The game's work as the window's tasks: Play's start, the process scans and
// the watcher's messages, with the window minimised when a started game shows.
#include <filesystem>
#include <optional>

#include "src/app/state.h"

namespace tarnwick {

// Starts the open client's game unless it is watched already; its command's
// end comes back as CommandExited. No task without an open client.
AppTask start_game(App& app);

// The scan for one client folder (none: the watched ones only); its answer
// comes back as ProcessesScanned. No task when there is nothing to ask.
AppTask look_for_running_games(const WatchedGames& games, const std::optional<std::filesystem::path>& folder);

// Hands a watcher message to the watch; scans when it asks, and minimises
// the window when the selected client's game shows while `minimize` is on.
AppTask watch_game(App& app, GameMessage message);

}  // namespace tarnwick
