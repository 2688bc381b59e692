#pragma once
// The game's background work as tasks of the caller's message type: the
// start command to its end, and a scan of the processes on the blocking pool.
#include <asio/io_context.hpp>

#include <filesystem>
#include <utility>
#include <vector>

#include "src/game/processes.h"
#include "src/game/start.h"
#include "toolkit/task.h"

namespace tarnwick {

// Runs a start's command to its end; `wrap` turns the outcome (the exit
// status, or why nothing ran; a lost job gives its failure text) into M.
template <class M, class Wrap>
toolkit::Task<M> game_command_task(GameStart start, Wrap wrap) {
  return toolkit::Task<M>::template future<int>(
      [start = std::move(start)](asio::io_context& context, toolkit::Promise<int> promise) mutable {
        run_game_command(context, std::move(start), [promise](CommandOutcome outcome) { promise.set_outcome(std::move(outcome)); });
      },
      std::move(wrap));
}

// Scans for the games of the folders; `wrap` turns the found folders, or the
// text of a job that failed as a whole, into M.
template <class M, class Wrap>
toolkit::Task<M> game_scan_task(std::vector<std::filesystem::path> folders, Wrap wrap) {
  return toolkit::Task<M>::blocking([folders = std::move(folders)] { return scan_game_processes(folders); },
                                    std::move(wrap));
}

}  // namespace tarnwick
