#include "src/app/least_forms.h"

namespace tarnwick {

toolkit::Task<GameMessage> start_game(Games& games, const core::ClientIdentity& client, const Launch&, bool,
                                      Toasts&) {
  if (games.contains(client.folder)) return {};
  games[client.folder] = GameRun{.launcher = true, .running = false};
  return {};
}

toolkit::Task<GameMessage> watch_game(Games&, GameMessage, Toasts&) { return {}; }

toolkit::Task<GameMessage> look_for_running_games(const Games&, std::optional<std::filesystem::path> folder) {
  // The scan finds nothing until the game module lands; it still answers once.
  return toolkit::Task<GameMessage>::blocking([folder] { return game::Found{folder, {}}; },
                                              [](toolkit::Outcome<game::Found> found) -> GameMessage {
                                                if (found) return std::move(*found);
                                                return game::Found{};
                                              });
}

}  // namespace tarnwick
