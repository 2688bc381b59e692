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
#include "src/config.h"
#include "src/download/progress.h"
#include "src/errors.h"
#include "src/net/http.h"
#include "toolkit/task.h"

namespace tarnwick {

// A torrent's metainfo as read: name, info hash, files (core/torrent).
struct TorrentListing {
  std::string name;
  std::string info_hash;
  std::vector<std::pair<std::string, std::uint64_t>> files;  // path, length
  bool operator==(const TorrentListing&) const = default;
};

// What checking a client's files against its torrent found (core/torrent).
struct FileCheck {
  std::vector<std::string> missing;
  std::vector<std::string> different;
  std::vector<std::string> spared;
  std::vector<std::string> unexpected;
  std::uint64_t repair_bytes = 0;
  bool operator==(const FileCheck&) const = default;
};

// Where a client's torrent comes from: a magnet link, an address or a path (src/torrent).
struct TorrentSource {
  std::string text;
  bool operator==(const TorrentSource&) const = default;
};

// The BitTorrent engine's handle, kept once started (src/torrent).
struct TorrentEngine {
  std::shared_ptr<void> engine;
};

// A torrent added to the engine: its session, its handle, its shared progress (src/torrent).
struct AddedTorrent {
  std::shared_ptr<void> session;
  std::shared_ptr<void> handle;
  SharedProgress progress;
};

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
