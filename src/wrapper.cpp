/*
 * Runs a game command as a child of the wrapper. It can also start a companion shell line in its
 * own process group and keep a Discord presence while the game runs. One single-threaded asio
 * context waits on process file descriptors. The game's end stops the context; a companion that
 * ends early is reaped and its group closed from its handler. A marker file is written once the
 * game has started and removed after the context's scope has closed.
 */
#include "src/wrapper.h"

#include <signal.h>
#include <sys/wait.h>
#include <string.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <fstream>
#include <memory>

#include "core/error.h"
#include "platform/log.h"
#include "platform/process.h"
#include "src/errors.h"
#include "src/game/marker.h"

namespace tarnwick {

namespace {

constexpr auto target = "tarnwick::wrapper";
// How long end_process_group gets for each companion group.
constexpr std::chrono::seconds companion_grace{2};

// The companion: a process group of its own, ended with the run.
struct Companion {
  // Stays -1 until a spawn succeeds.
  pid_t pid = -1;
  std::unique_ptr<asio::posix::stream_descriptor> exit;
  // Set once the exit handler has waited for the leader, so stop_companions skips the waitpid.
  bool reaped = false;
};

void stop_companions(Companion& companion) {
  TLOG_INFO(target, "Stopping what ran with the game");
  // Drops the pidfd watcher before the group is ended.
  companion.exit.reset();
  auto ended = platform::end_process_group(companion.pid, companion_grace);
  if (!ended) TLOG_WARN(target, "Could not stop what ran with the game: {}", ended.error().message());
  if (!companion.reaped) {
    // The group's end reaps its members; a leader that left the group is waited for here.
    int status;
    ::waitpid(companion.pid, &status, WNOHANG);
  }
}

void note_running(const std::filesystem::path& marker) {
  std::error_code ec;
  // Any failure here only logs a warning, and the game still runs without the note. The truncated
  // empty file itself is the note.
  std::filesystem::create_directories(marker.parent_path(), ec);
  if (ec) {
    TLOG_WARN(target, "Could not note the game running: {}", error_chain_text(core::Error::io(marker.parent_path(), ec)));
    return;
  }
  std::ofstream out(marker, std::ios::binary | std::ios::trunc);
  if (!out) {
    TLOG_WARN(target, "Could not note the game running: {}",
              error_chain_text(core::Error::io(marker, std::error_code(errno, std::system_category()))));
  }
}

void take_note_away(const std::filesystem::path& marker) {
  std::error_code ec;
  // A missing file is not an error for remove, so a note that was never written leaves nothing to
  // log.
  std::filesystem::remove(marker, ec);
  if (ec) TLOG_WARN(target, "Could not take the note of the game away: {}", error_chain_text(core::Error::io(marker, ec)));
}

}  // namespace

// Options must come before "--". For example, {"--discord", "--with", "x", "--", "game", "-a"}
// gives discord, companion "x", program "game" and arguments {"-a"}. A repeated --with keeps the
// last one, and the words after "--" are not checked.
std::expected<WrapperRequest, std::string> parse_run_args(const std::vector<std::string>& words) {
  WrapperRequest request;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto& word = words[i];
    if (word == "--discord") {
      request.discord = true;
    } else if (word == "--with") {
      if (i + 1 >= words.size()) return std::unexpected(fmt::format("nothing after {}", "--with"));
      const auto& program = words[++i];
      // A program that changes under the lossy conversion is not valid UTF-8.
      const auto lossy = core::lossy_utf8(program);
      if (lossy != program) return std::unexpected(fmt::format("{} {} is not UTF-8", "--with", lossy));
      request.companion = program;
    } else if (word == "--") {
      if (i + 1 >= words.size()) return std::unexpected(fmt::format("nothing after {}", "--"));
      request.program = words[i + 1];
      request.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 2, words.end());
      return request;
    } else {
      return std::unexpected(fmt::format("unknown option {}", core::lossy_utf8(word)));
    }
  }
  return std::unexpected(fmt::format("no {} before the game's command", "--"));
}

int wrapper_exit_code(const std::expected<int, std::error_code>& wait_status) {
  if (!wait_status) {
    TLOG_ERROR(target, "Could not wait for the game: {}", error_chain_text(core::Cause::of(wait_status.error())));
    return 1;
  }
  return platform::exit_code_of(*wait_status);
}

std::string companion_status_text(int wait_status) {
  if (WIFSIGNALED(wait_status)) return fmt::format("signal: {}", WTERMSIG(wait_status));
  return fmt::format("exit code: {}", platform::exit_code_of(wait_status));
}

int run_game_wrapper(const WrapperRequest& request, const WrapperSetup& setup) {
  // What the companion leaves behind when it ends stays our child, so that
  // the end of its group can reap it.
  if (auto sub = platform::become_child_subreaper(); !sub) {
    TLOG_DEBUG(target, "Descendants are not kept below the wrapper: {}", sub.error().message());
  }
  // Starts as an "interrupted" error, so a loop that ends without the game handler running gives
  // exit code 1.
  std::expected<int, std::error_code> game_wait = std::unexpected(std::make_error_code(std::errc::interrupted));
  int code = 1;
  {
    // A concurrency hint of 1 runs every handler on the thread that calls run, so the handlers can
    // share these locals by reference without locking.
    asio::io_context context(1);
    // Declared after the context, so that its wait goes before the context does.
    std::optional<Companion> companion;

    if (request.companion) {
      // The line's $1 is the client folder: never pasted into the line itself.
      auto child = platform::spawn_grouped({"/bin/sh", "-c", *request.companion, "sh", setup.folder.string()},
                                           {.cwd = std::nullopt, .null_stdin = true, .parent_death_signal = SIGKILL});
      if (!child) {
        TLOG_ERROR(target, "Could not start what runs with the game: {}", child.error().message());
      } else {
        TLOG_INFO(target, "Started with the game: {}", *request.companion);
        companion.emplace();
        companion->pid = child->pid;
        // The pidfd's ownership moves into the descriptor, which closes it.
        companion->exit = std::make_unique<asio::posix::stream_descriptor>(context, child->pidfd.release());
      }
    }

    std::vector<std::string> argv{request.program};
    argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
    auto game = platform::spawn_followed(argv);
    if (!game) {
      TLOG_ERROR(target, "Could not start {}: {}", core::lossy_utf8(request.program), game.error().message());
      if (companion) stop_companions(*companion);
      // Follows the shell's convention: 127 for a command that is not found, 126 for any other
      // start failure.
      return game.error() == std::errc::no_such_file_or_directory ? 127 : 126;
    }
    const pid_t game_pid = game->pid;
    asio::posix::stream_descriptor game_exit(context, game->pidfd.release());

    // Written only after the game has started, so a failed start leaves no note behind.
    if (setup.running_marker) note_running(*setup.running_marker);

    if (request.discord) {
      PresenceSetup presence{.sockets = setup.discord_sockets,
                             .shared_folder = setup.discord_folder_shared,
                             .pid = static_cast<std::uint32_t>(game_pid),
                             .activity = discord_activity(unix_millis_now())};
      // A presence that fails never takes the game run down with it.
      asio::co_spawn(context, keep_discord_presence(std::move(presence)), [](std::exception_ptr failure) {
        if (!failure) return;
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          TLOG_WARN("tarnwick::discord", "Could not show the game on Discord: {}", e.what());
        } catch (...) {
          TLOG_WARN("tarnwick::discord", "Could not show the game on Discord: {}", "an unknown failure");
        }
      });
    }

    // Reaps the game and stops the context, so run returns even if the companion's wait is still
    // pending.
    game_exit.async_wait(asio::posix::stream_descriptor::wait_read, [&](const std::error_code&) {
      game_wait = platform::wait_for(game_pid);
      context.stop();
    });
    if (companion) {
      companion->exit->async_wait(asio::posix::stream_descriptor::wait_read, [&](const std::error_code&) {
        auto status = platform::wait_for(companion->pid);
        companion->reaped = true;
        companion->exit.reset();
        // Closing its group ends whatever it left running.
        if (auto ended = platform::end_process_group(companion->pid, companion_grace); !ended) {
          TLOG_WARN(target, "Could not stop what ran with the game: {}", ended.error().message());
        }
        if (status) {
          TLOG_WARN(target, "What runs with the game exited before it, with {}", companion_status_text(*status));
        } else {
          TLOG_WARN(target, "Could not wait for what runs with the game: {}", status.error().message());
        }
        // Emptying the optional makes the later stop_companions check skip a companion that is
        // already gone.
        companion.reset();
      });
    }
    context.run();
    code = wrapper_exit_code(game_wait);
    // A companion still running when the game ends has its group ended here.
    if (companion) stop_companions(*companion);
    // Leaving the scope drops the presence, which closes its connection.
  }
  // Removed only after the context, the presence and the companion are gone.
  if (setup.running_marker) take_note_away(*setup.running_marker);
  return code;
}

int wrapper_main(const std::vector<std::string>& words) {
  auto request = parse_run_args(words);
  if (!request) {
    TLOG_ERROR(target, "Could not run the game: {}", request.error());
    // Argument errors give 2, apart from the game's own codes and the 126/127 start failures.
    return 2;
  }
  WrapperSetup setup;
  std::error_code ec;
  setup.folder = std::filesystem::current_path(ec);
  // If the current folder is unknown, no marker is written and the companion gets an empty $1.
  if (!ec) setup.running_marker = build_running_marker_path(setup.folder);
  setup.discord_sockets = discord_pipe_candidates();
  setup.discord_folder_shared = discord_folder_is_shared();
  return run_game_wrapper(*request, setup);
}

}  // namespace tarnwick
