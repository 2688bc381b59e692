#pragma once
// Keeping the watched games up to date: the end of a start command, the
// scans every second, and the games found running.
#include <filesystem>
#include <optional>
#include <vector>

#include "src/errors.h"
#include "src/game/run.h"

namespace tarnwick {

// The folders a scan asks about: every watched folder, then `folder` when it
// is not watched; none when that leaves nothing.
std::optional<std::vector<std::filesystem::path>> folders_to_ask(const WatchedGames& games,
                                                                 const std::optional<std::filesystem::path>& folder);

// Whether the running marker of the folder is there (a launcher's wrapper runs its game).
bool started_from_launcher(const std::filesystem::path& folder);

// What a game message asks of the caller.
struct WatchStep {
  // Scan these folders (for Tick).
  std::optional<std::vector<std::filesystem::path>> scan;
  // Started games seen running for the first time (the window may minimise).
  std::vector<std::filesystem::path> now_running;
};

// Handles one game message: the command's end (toasts for failures), a tick
// (a scan), a scan's answer (games found, seen, over, or never shown up).
WatchStep watch_game(WatchedGames& games, const GameMessage& message, Toasts& toasts);

}  // namespace tarnwick
