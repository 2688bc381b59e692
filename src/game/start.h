#pragma once
// Starting the game for Play: the command (the launcher's own wrapper mode,
// else the game command itself), the watched-games entry, and the run of the
// command up to its end.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/clients/identity.h"
#include "src/config.h"
#include "src/errors.h"
#include "src/game/run.h"

namespace asio {
class io_context;
}

namespace tarnwick {

struct GameCommand {
  std::vector<std::string> argv;  // the program first
  std::filesystem::path cwd;
};

// What the start task owns.
struct GameStart {
  std::filesystem::path folder;
  Launch launch;
  GameCommand command;
  // The program that runs Wow.exe (wine, or the first word of the client's
  // `command`): the launch-environment step looks it up.
  std::string game_program;
};

// The words that run Wow.exe: the client's `command` split as a shell would,
// else $WINE, else "wine", then the path of Wow.exe. Error::Launch (setting
// "command") when the command can't be split.
core::Result<std::vector<std::string>> game_command_words(const Launch& launch, const std::filesystem::path& exe);

// The companion text as the wrapper gets it: trimmed, "%gamefolder%" as
// "$1" in double quotes (the wrapper passes the client folder as $1); none
// when only blanks are left.
std::optional<std::string> companion_line(std::string_view companion);

// The wrapper's command line: own program, --run, [--discord], [--with
// companion], --, the game command.
std::vector<std::string> wrapper_arguments(const std::filesystem::path& own, bool discord,
                                           const std::optional<std::string>& companion,
                                           const std::vector<std::string>& game);

// The running program's own path, or why it can't be had.
std::expected<std::filesystem::path, std::string> own_executable();

// A command as the log shows it: each word in double quotes, escaped.
std::string command_display(const std::vector<std::string>& argv);

// Play for an identified client: nothing when its folder is already watched;
// a toast and nothing when the launch settings can't be used; else records
// the folder as started and not yet seen, and gives what the start task runs.
// `own` is the launcher's own executable (own_executable(), or a stand-in
// under test); without it the game command runs on its own.
std::optional<GameStart> start_game(WatchedGames& games, const core::ClientIdentity& identity, const Launch& launch,
                                    bool discord, Toasts& toasts,
                                    const std::expected<std::filesystem::path, std::string>& own);

// The launch-environment step and the lookup of the game program, on the
// calling thread (short file work): the NAME=value entries to start the
// command with, or the outcome text when nothing may start.
std::expected<std::vector<std::string>, std::string> prepare_game_command(const GameStart& start);

// The body of the start task: prepares, starts the command and waits for it
// on the io_context through a pidfd, then calls `done` once with the
// outcome (from the io_context's thread, or at once when nothing started).
void run_game_command(asio::io_context& context, GameStart start, std::function<void(CommandOutcome)> done);

}  // namespace tarnwick
