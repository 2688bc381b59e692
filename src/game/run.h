#pragma once
// The watched games and the messages that keep them.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "src/config.h"

namespace tarnwick {

// One client whose game is started or seen running.
struct GameRun {
  bool from_launcher = false;   // started through a launcher's wrapper
  bool running = false;         // a Wow.exe of the client was seen
  bool command_running = false; // the start command has not ended yet
  std::uint8_t show_up_ticks = 0;  // scans left for a game whose command ended unseen
  bool operator==(const GameRun&) const = default;
};

// Client folder to its run, folders compared component by component.
using WatchedGames = std::map<std::filesystem::path, GameRun, FolderLess>;

// How a start command ended: its exit code, or why it never ran.
using CommandOutcome = std::expected<int, std::string>;

namespace game {

struct CommandExited {
  std::filesystem::path folder;
  CommandOutcome outcome;
};
struct Tick {};
// The asked folders whose game runs, or why the scan failed as a whole.
struct ProcessesScanned {
  std::expected<std::vector<std::filesystem::path>, std::string> found;
};

}  // namespace game

using GameMessage = std::variant<game::CommandExited, game::Tick, game::ProcessesScanned>;

}  // namespace tarnwick
