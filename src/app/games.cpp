/*
 * Turns the game watch's work into application tasks: each function reads or changes App, then
 * wraps the game module's process command or scan so that its answer comes back as a msg::Game
 * message.
 */
#include "src/app/games.h"

#include <algorithm>

#include "platform/log.h"
#include "src/game/tasks.h"
#include "src/game/watch.h"

namespace tarnwick {

namespace {

AppTask scan_task(std::vector<std::filesystem::path> folders) {
  // Each scan's outcome, the folders found or an error, comes back as ProcessesScanned.
  return game_scan_task<Message>(std::move(folders), [](toolkit::Outcome<std::vector<std::filesystem::path>> found) -> Message {
    return msg::Game{game::ProcessesScanned{std::move(found)}};
  });
}

}  // namespace

AppTask start_game(App& app) {
  const OpenClient* open = open_client_of(app);
  if (!open) return {};
  const Launch launch = launch_settings_for(app.config.launch, open->identity.folder);
  auto start = start_game(app.games, open->identity, launch, app.config.discord, app.errors, app.own_program);
  if (!start) return {};
  // The folder is captured by value, so the exit message names the client that was started even if
  // another is selected by then.
  return game_command_task<Message>(std::move(*start), [folder = open->identity.folder](CommandOutcome outcome) -> Message {
    return msg::Game{game::CommandExited{folder, std::move(outcome)}};
  });
}

AppTask look_for_running_games(const WatchedGames& games, const std::optional<std::filesystem::path>& folder) {
  auto folders = folders_to_ask(games, folder);
  if (!folders) return {};
  return scan_task(std::move(*folders));
}

AppTask watch_game(App& app, GameMessage message) {
  auto step = watch_game(app.games, message, app.errors);
  AppTask scan;
  if (step.scan) scan = scan_task(std::move(*step.scan));
  AppTask minimize;
  const auto selected = selected_folder(app);
  // Minimising needs the selected client among the folders that just started running, matched with
  // compare_folders rather than ==.
  const bool shown = selected && std::any_of(step.now_running.begin(), step.now_running.end(), [&](const auto& f) {
    return compare_folders(f, *selected) == 0;
  });
  if (shown && app.config.minimize) {
    TLOG_INFO("tarnwick", "Minimizing the window: the game runs");
    minimize = AppTask(toolkit::window::minimize(true));
  }
  // The scan and the minimise are independent, and either may be empty.
  return AppTask::batch_of(std::move(scan), std::move(minimize));
}

}  // namespace tarnwick
