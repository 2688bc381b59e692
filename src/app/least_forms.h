#pragma once
// Stand-ins for the types and operations that other parts of the program
// bring (the torrent engine, the HTTP layer, starting and watching the game),
// as small as the application loop needs them. Each is replaced by the real
// one when its module lands.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/clients/identity.h"
#include "core/torrent/check.h"
#include "core/torrent/listing.h"
#include "src/config.h"
#include "src/download/progress.h"
#include "src/errors.h"
#include "src/torrent/engine.h"
#include "src/torrent/source.h"
#include "toolkit/task.h"

namespace tarnwick {

// The torrent core's listing and file check are the program's own.
using core::FileCheck;
using core::TorrentListing;

// The shared HTTP client (src/net).
struct WebClient {};
// The shared client, or the text saying why it could not be built (src/net).
using WebClientSlot = std::expected<std::shared_ptr<const WebClient>, std::string>;

// A game started here or found running, by client folder (src/game).
struct GameRun {
  bool launcher = false;  // started from a launcher: here, or through the wrapper
  bool running = false;   // its process has been found running
};
using Games = std::map<std::filesystem::path, GameRun, FolderLess>;

// The game watcher's messages (src/game).
namespace game {
struct WatchTick {};
// The process scan's answer: the folder it looked for (none: every client)
// and the client folders whose game runs.
struct Found {
  std::optional<std::filesystem::path> folder;
  std::vector<std::filesystem::path> running;
};
}  // namespace game
using GameMessage = std::variant<game::WatchTick, game::Found>;

// Starts the game unless it runs already and records it in `games` (src/game).
toolkit::Task<GameMessage> start_game(Games& games, const core::ClientIdentity& client, const Launch& launch,
                                      bool discord, Toasts& toasts);
// Updates `games` from what a watcher message reports (src/game).
toolkit::Task<GameMessage> watch_game(Games& games, GameMessage message, Toasts& toasts);
// The process scan for one client folder, or for every client (src/game).
toolkit::Task<GameMessage> look_for_running_games(const Games& games, std::optional<std::filesystem::path> folder);

}  // namespace tarnwick
