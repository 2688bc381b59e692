/*
 * Keeps WatchedGames up to date from game messages. watch_game dispatches each message: a Tick
 * asks the caller to scan every watched folder, and the caller sends the result back as
 * ProcessesScanned. Processing a scan adds games found running, marks started games as running,
 * and drops games that ended or never showed up. CommandExited shows toasts for failures and then
 * either drops the entry or clears command_running, which leaves the entry's fate to the following
 * scans.
 */
#include "src/game/watch.h"

#include <algorithm>

#include "core/error.h"
#include "platform/log.h"
#include "src/game/marker.h"
#include "toolkit/runtime.h"

namespace tarnwick {
namespace {

constexpr auto target = "tarnwick::game";

std::string folders_debug(const std::vector<std::filesystem::path>& folders) {
  std::string out = "[";
  for (const auto& f : folders) {
    // Once anything follows the opening bracket, each further folder is preceded by a comma.
    if (out.size() > 1) out += ", ";
    out += toolkit::quoted(core::path_text(f));
  }
  return out + "]";
}

std::string outcome_debug(const CommandOutcome& outcome) {
  return outcome ? fmt::format("Ok({})", *outcome) : fmt::format("Err({})", toolkit::quoted(outcome.error()));
}

// Matches found paths to watched keys through compare_folders rather than exact path equality.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) { return compare_folders(a, b) == 0; }

void command_exited(WatchedGames& games, const game::CommandExited& exited, Toasts& toasts) {
  TLOG_INFO(target, "The game's command exited: {}", outcome_debug(exited.outcome));
  if (!exited.outcome) {
    push_error_toast(toasts, message_text_with("game-not-started", {{"error", exited.outcome.error()}}));
  } else if (*exited.outcome != 0) {
    // The exit code is passed as a number argument of the message.
    push_error_toast(toasts, message_text_with("game-exited", {{"code", static_cast<double>(*exited.outcome)}}));
  }
  auto it = games.find(exited.folder);
  if (it == games.end()) return;
  auto& run = it->second;
  // Nothing started, or a start that failed before the game was ever seen.
  if (!exited.outcome || (!run.running && *exited.outcome != 0)) {
    games.erase(it);
    return;
  }
  // A game seen running stays until a scan misses it; one not seen yet gets
  // its show-up scans, for a command that hands the game on and returns.
  run.command_running = false;
}

void processes_scanned(WatchedGames& games, const std::vector<std::filesystem::path>& found, WatchStep& step) {
  for (const auto& folder : found) {
    // A watched folder is not re-added, so its recorded state is kept.
    if (games.contains(folder)) continue;
    const bool from_launcher = started_from_launcher(folder);
    TLOG_INFO(target, "Found the game of {} running, started {}", core::path_text(folder),
              from_launcher ? "from a launcher" : "elsewhere");
    // Games found running without a start from here never enter now_running, because they already
    // start as running.
    games[folder] = GameRun{.from_launcher = from_launcher, .running = true, .command_running = false, .show_up_ticks = 0};
  }
  for (auto it = games.begin(); it != games.end();) {
    const auto& folder = it->first;
    auto& run = it->second;
    const bool seen = std::any_of(found.begin(), found.end(), [&](const auto& f) { return same_folder(f, folder); });
    if (seen) {
      if (!run.running) {
        TLOG_INFO(target, "The game of {} is running", core::path_text(folder));
        run.running = true;
        // Only entries recorded as not yet seen get here, which are the ones from start_game.
        step.now_running.push_back(folder);
      }
    } else if (!run.command_running) {
      if (run.running) {
        TLOG_INFO(target, "The game of {} is over", core::path_text(folder));
        it = games.erase(it);
        continue;
      }
      // Starting from 60 ticks, the 60th missed scan after the command ended removes the entry; a
      // game that never got ticks goes at the first miss.
      if (run.show_up_ticks > 0) --run.show_up_ticks;
      if (run.show_up_ticks == 0) {
        TLOG_INFO(target, "The game of {} never showed up after its command exited", core::path_text(folder));
        it = games.erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace

std::optional<std::vector<std::filesystem::path>> folders_to_ask(const WatchedGames& games,
                                                                 const std::optional<std::filesystem::path>& folder) {
  std::vector<std::filesystem::path> folders;
  for (const auto& [f, run] : games) folders.push_back(f);
  // The extra folder is appended only when it is not already watched, so no folder is asked twice.
  if (folder && !games.contains(*folder)) folders.push_back(*folder);
  if (folders.empty()) return std::nullopt;
  TLOG_TRACE(target, "Looking for the games of {}", folders_debug(folders));
  return folders;
}

bool started_from_launcher(const std::filesystem::path& folder) {
  std::error_code ec;
  // An error while checking counts as no marker.
  if (std::filesystem::exists(build_running_marker_path(folder), ec)) return true;
  // The wrapper names the marker after the folder it runs in, links resolved.
  auto real = std::filesystem::weakly_canonical(folder, ec);
  // The second lookup runs only when resolving links changed the path.
  return !ec && real != folder && std::filesystem::exists(build_running_marker_path(real), ec);
}

WatchStep watch_game(WatchedGames& games, const GameMessage& message, Toasts& toasts) {
  WatchStep step;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, game::CommandExited>) {
          command_exited(games, m, toasts);
        } else if constexpr (std::is_same_v<M, game::Tick>) {
          step.scan = folders_to_ask(games, std::nullopt);
        } else {
          // A failed scan changes no watched game.
          if (!m.found) {
            TLOG_DEBUG(target, "Could not list the processes: {}", m.found.error());
          } else {
            processes_scanned(games, *m.found, step);
          }
        }
      },
      message);
  return step;
}

}  // namespace tarnwick
