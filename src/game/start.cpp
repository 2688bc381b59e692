/*
 * Turns Play for a client into a command and runs it. start_game builds the game words and wraps
 * them in the launcher's own --run mode when its executable is still a regular file. It then
 * records the folder in WatchedGames as started but not yet seen, and returns a GameStart. Later,
 * run_game_command prepares the environment through prepare_game_command, spawns the command with
 * a pidfd, and waits on the io_context. It calls done exactly once, with either the exit code or
 * the error text.
 */
#include "src/game/start.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <cstdlib>
#include <memory>

#include "core/launch.h"
#include "core/text.h"
#include "platform/log.h"
#include "platform/process.h"
#include "toolkit/runtime.h"

namespace tarnwick {

core::Result<std::vector<std::string>> game_command_words(const Launch& launch, const std::filesystem::path& exe) {
  auto words = core::split_shell_words(launch.command);
  // A command that can't be split becomes a launch error for the "command" setting.
  if (!words) return std::unexpected(core::Error::launch("command", words.error()));
  if (words->empty()) {
    const char* wine = std::getenv("WINE");
    // With an empty command and WINE unset, the words end up as ["wine", "<folder>/Wow.exe"].
    words->push_back(wine && *wine ? wine : "wine");
  }
  // The path of Wow.exe is always the last word, which also guarantees the list is never empty.
  words->push_back(exe.string());
  return std::move(*words);
}

std::optional<std::string> companion_line(std::string_view companion) {
  const auto trimmed = core::trim_space(companion);
  if (trimmed.empty()) return std::nullopt;
  static constexpr std::string_view placeholder = "%gamefolder%";
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const auto at = trimmed.find(placeholder, start);
    // With no placeholder left, substr copies the rest; otherwise it copies the text before the
    // placeholder.
    out.append(trimmed.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    // "run.sh %gamefolder% -x" becomes run.sh "$1" -x, and the quotes keep a folder containing
    // spaces as one word.
    out += "\"$1\"";
    // Resumes after the placeholder, so each occurrence, adjacent ones included, is replaced once.
    start = at + placeholder.size();
  }
  return out;
}

std::vector<std::string> wrapper_arguments(const std::filesystem::path& own, bool discord,
                                           const std::optional<std::string>& companion,
                                           const std::vector<std::string>& game) {
  // For example, with discord and no companion: [own, --run, --discord, --, wine, .../Wow.exe];
  // "--" separates the wrapper's options from the game's words.
  std::vector<std::string> argv{own.string(), "--run"};
  if (discord) argv.push_back("--discord");
  if (companion) {
    argv.push_back("--with");
    argv.push_back(*companion);
  }
  argv.push_back("--");
  argv.insert(argv.end(), game.begin(), game.end());
  return argv;
}

std::expected<std::filesystem::path, std::string> own_executable() {
  std::error_code ec;
  // On Linux, /proc/self/exe links to the running program's file.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  return path;
}

std::string command_display(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& word : argv) {
    if (!out.empty()) out += ' ';
    // Every word is quoted, even one without spaces, so word boundaries stay visible in the log.
    out += toolkit::quoted(core::lossy_utf8(word));
  }
  return out;
}

std::optional<GameStart> start_game(WatchedGames& games, const core::ClientIdentity& identity, const Launch& launch,
                                    bool discord, Toasts& toasts,
                                    const std::expected<std::filesystem::path, std::string>& own) {
  // An already watched folder is not started a second time.
  if (games.contains(identity.folder)) return std::nullopt;
  auto game = game_command_words(launch, identity.exe);
  if (!game) {
    push_error_toast(toasts, message_text_with("game-not-started", {{"error", error_chain_text(game.error())}}));
    return std::nullopt;
  }
  const auto companion = companion_line(launch.companion);

  // By default the game words run directly; they are replaced only when the wrapper can be used.
  GameCommand command{*game, identity.folder};
  if (!own) {
    TLOG_WARN("tarnwick::wrapper", "The game runs on its own: {}", own.error());
  } else {
    std::error_code ec;
    // With an error code, a path that can't be checked also reads as not a regular file.
    if (!std::filesystem::is_regular_file(*own, ec)) {
      TLOG_WARN("tarnwick::wrapper", "The game runs on its own: {} is gone", core::path_text(*own));
    } else {
      command.argv = wrapper_arguments(*own, discord, companion, *game);
    }
  }
  TLOG_INFO("tarnwick::game", "Starting the game: {}", command_display(command.argv));
  // Not seen yet: the wrapper starts the companion first and wine takes a
  // while, so the scans wait for Wow.exe while the command runs.
  games[identity.folder] = GameRun{.from_launcher = true, .running = false, .command_running = true, .show_up_ticks = 60};
  // front() is wine or the first word of the client's command; the list always holds at least the
  // exe.
  return GameStart{identity.folder, launch, std::move(command), game->front()};
}

std::expected<std::vector<std::string>, std::string> prepare_game_command(const GameStart& start) {
  // On failure, each of the three problem kinds maps to its own outcome text.
  auto env = core::parse_launch_env(start.folder, start.launch.env, start.game_program);
  if (env) return std::move(*env);
  return std::unexpected(std::visit(
      [](const auto& problem) -> std::string {
        using P = std::decay_t<decltype(problem)>;
        if constexpr (std::is_same_v<P, core::Error>) {
          return error_chain_text(problem);
        } else if constexpr (std::is_same_v<P, core::ProgramMissing>) {
          return message_text_with("game-command-not-found", {{"program", core::lossy_utf8(problem.program)}});
        } else {
          return message_text_with("game-command-not-run",
                                   {{"program", core::lossy_utf8(problem.program)}, {"error", problem.error}});
        }
      },
      env.error()));
}

void run_game_command(asio::io_context& context, GameStart start, std::function<void(CommandOutcome)> done) {
  auto env = prepare_game_command(start);
  // When preparation fails, done runs at once on the calling thread and nothing is spawned.
  if (!env) return done(std::unexpected(env.error()));
  platform::SpawnOptions options;
  options.cwd = start.command.cwd;
  options.env = std::move(*env);
  auto child = platform::spawn_followed(start.command.argv, options);
  if (!child) return done(std::unexpected(child.error().message()));
  const pid_t pid = child->pid;
  // The descriptor takes ownership of the pidfd, and the shared_ptr captured by the handler keeps
  // it open until the wait completes.
  auto descriptor = std::make_shared<asio::posix::stream_descriptor>(context, child->pidfd.release());
  descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                         [descriptor, pid, done = std::move(done)](const std::error_code&) {
                           // Readable or not, the wait below ends with the process.
                           auto status = platform::wait_for(pid);
                           // When reaping fails, the outcome is the error text rather than an exit
                           // code.
                           if (!status) return done(std::unexpected(status.error().message()));
                           done(platform::exit_code_of(*status));
                         });
}

}  // namespace tarnwick
