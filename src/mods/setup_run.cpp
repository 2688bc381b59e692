/*
 * Runs a release's setup steps one after another under the game's wine command and launch
 * environment, in the client folder. Before a step starts, its program's SHA-256 must match what
 * the release lists for that path. Standard output is read on this thread: each non-blank line
 * becomes progress, and the last one is kept. Standard error is read on a second thread, keeping
 * the last line that is neither blank nor a wine debug line. A nonzero exit ends the run with that
 * stderr line, else the stdout line, else a generic text.
 */
#include "src/mods/setup_run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/digest.h"
#include "core/mods/client_path.h"
#include "core/mods/locales.h"
#include "core/text.h"
#include "platform/log.h"
#include "platform/piped.h"
#include "src/errors.h"
#include "src/game/start.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The step's program as the install placed it: its SHA-256 must be the one
// the release lists for it, so that nothing else is started in its name.
std::expected<fs::path, std::string> checked_program(const fs::path& client, const core::mods::Release& release,
                                                     const std::string& run) {
  const auto path = core::mods::resolve_client_path(client, run);
  // A path that can't be resolved inside the client is reported as a missing file.
  if (!path) return std::unexpected(describe_run_error(run, std::make_error_code(std::errc::no_such_file_or_directory).message()));
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(describe_run_error(run, std::error_code(errno, std::system_category()).message()));
  core::Sha256 digest;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::error_code ec(errno, std::system_category());
      ::close(fd);
      return std::unexpected(describe_run_error(run, ec.message()));
    }
    digest.update({buffer, static_cast<std::size_t>(n)});
  }
  ::close(fd);
  const std::string actual = digest.finish_hex();
  // Both the path and the digest must match one listed file, so a listed digest belonging to some
  // other file doesn't count.
  for (const auto& file : release.files) {
    if (file.path == run && file.sha256 == actual) return *path;
  }
  return std::unexpected(describe_run_error(run, error_chain_text(core::Error::checksum(run))));
}

// Waits for an ended (or ending) child, checking `stop` meanwhile; none when stopped.
std::optional<std::expected<int, std::error_code>> await_exit(platform::ChildGuard& guard, int pidfd,
                                                              const std::function<bool()>& stop) {
  for (;;) {
    pollfd p{pidfd, POLLIN, 0};
    // The pidfd is polled every 100 ms so `stop` is checked about ten times a second. When the
    // child exits, or a poll error other than EINTR occurs, the loop ends and the child is reaped.
    const int rc = ::poll(&p, 1, 100);
    if (rc > 0) break;
    if (rc < 0 && errno != EINTR) break;
    if (stop && stop()) return std::nullopt;
  }
  return guard.reap();
}

}  // namespace

std::string describe_run_error(std::string_view run, std::string_view error) {
  return message_text_with("mods-error-run", {{"run", std::string(run)}, {"error", std::string(error)}});
}

bool is_wine_debug_line(std::string_view line) {
  const auto colon = line.find(':');
  if (colon != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!is_hex(line[i])) return false;
  }
  const auto rest = line.substr(5);
  return rest.starts_with("fixme:") || rest.starts_with("err:") || rest.starts_with("warn:") ||
         rest.starts_with("trace:");
}

std::expected<std::vector<std::string>, std::string> expand_step_arguments(const std::vector<std::string>& arguments,
                                                                           std::optional<core::Locale> locale) {
  auto expanded = core::mods::expand_locale_list(arguments, locale);
  if (!expanded) return std::unexpected(message_text("mods-error-no-language-data"));
  return std::move(*expanded);
}

std::expected<void, std::string> run_mod_setup(const core::ClientIdentity& client, const Launch& launch,
                                               const core::mods::Release& release, const ModJobSender& progress,
                                               const std::function<bool()>& stop) {
  const auto& steps = release.setup;
  // With no steps there is nothing to run, and no wine command is even built.
  if (steps.empty()) return {};
  auto stopped = [&] { return stop && stop(); };

  // The wine command and the launch environment the game starts with, so
  // that the program runs in the game's wine prefix.
  auto words = game_command_words(launch, fs::path());
  if (!words) return std::unexpected(error_chain_text(words.error()));
  // The command's last word is dropped, so the setup program and its arguments take its place in
  // each step's argv.
  words->pop_back();
  GameStart start{client.folder, launch, {}, words->front()};
  auto env = prepare_game_command(start);
  if (!env) return std::unexpected(env.error());

  const auto count = static_cast<unsigned>(steps.size());
  // `k` counts from 1 so progress reads as step k of `count`.
  for (unsigned k = 1; k <= count; ++k) {
    const auto& step = steps[k - 1];
    auto arguments = expand_step_arguments(step.arguments, client.locale);
    if (!arguments) return std::unexpected(arguments.error());
    // Each program is checked right before its own step runs, so a bad program in a later step
    // only fails once the earlier steps are done.
    auto program = checked_program(client.folder, release, step.run);
    if (!program) return std::unexpected(program.error());
    std::vector<std::string> argv = *words;
    argv.push_back(program->string());
    argv.insert(argv.end(), arguments->begin(), arguments->end());

    TLOG_INFO(LOG, "Running {} {}", step.run, joined(*arguments));
    progress.send(mod_step::RunningSetup{k, count, std::nullopt});

    auto child = platform::spawn_piped(argv, client.folder, *env);
    if (!child) return std::unexpected(describe_run_error(step.run, child.error().message()));
    platform::ChildGuard guard(child->pid);
    // Without both pipes, neither stream can be read, so the step fails before any reader thread
    // is started.
    if (!child->out || !child->err) return std::unexpected(message_text_with("mods-error-read", {{"run", step.run}}));

    // Standard error is read beside standard output; its last line that is
    // neither blank nor one of wine's debug lines explains a failure.
    std::atomic<bool> done{false};
    std::optional<std::string> last_err;
    // The reader thread gets its own duplicate of the pidfd, which it owns and closes, to notice
    // the child's exit independently of the main thread's waiting.
    const int exited_for_err = ::dup(child->pidfd.get());
    std::thread err_reader([&, fd = std::move(child->err), exited = platform::UniqueFd(exited_for_err)]() mutable {
      std::error_code ignored;
      platform::read_lines(
          fd.get(), exited.get(),
          [&](std::string_view line) {
            // Invalid UTF-8 on standard error only stops that reader; unlike standard output, it
            // doesn't fail the step.
            if (!core::is_valid_utf8(line)) return false;
            if (is_wine_debug_line(line)) {
              TLOG_DEBUG(LOG, "{}: {}", step.run, line);
              return true;
            }
            const auto trimmed = core::trim_space(line);
            if (trimmed.empty()) return true;
            TLOG_INFO(LOG, "{}: {}", step.run, line);
            last_err = std::string(trimmed);
            return true;
          },
          [&] { return done.load() || stopped(); }, ignored);
    });
    // Every early return must pass through here. `done` ends the reader's loop, and joining is
    // required because destroying a joinable std::thread terminates the program, and because the
    // thread references this step's locals.
    auto finish_reader = [&] {
      done = true;
      err_reader.join();
    };

    std::optional<std::string> last_out;
    std::optional<std::string> out_failure;
    std::error_code read_error;
    const auto end = platform::read_lines(
        child->out.get(), child->pidfd.get(),
        [&](std::string_view line) {
          if (!core::is_valid_utf8(line)) {
            out_failure = "stream did not contain valid UTF-8";
            return false;
          }
          TLOG_INFO(LOG, "{}: {}", step.run, line);
          std::string normal;
          // Runs of whitespace collapse to single spaces. For example, "  Copying   files "
          // becomes "Copying files". Lines that turn out blank send no progress.
          for (auto word : core::split_space(line)) {
            if (!normal.empty()) normal += ' ';
            normal += word;
          }
          if (!normal.empty()) {
            progress.send(mod_step::RunningSetup{k, count, normal});
            last_out = std::move(normal);
          }
          return true;
        },
        stopped, read_error);
    // A read error gives its own text unless a UTF-8 failure was already recorded.
    if (end == platform::ReadEnd::Failed) out_failure = read_error.message();
    if (out_failure) {
      finish_reader();
      return std::unexpected(describe_run_error(step.run, *out_failure));
    }
    if (end == platform::ReadEnd::Stopped) {
      finish_reader();
      return std::unexpected(describe_run_error(step.run, "the job was dropped"));
    }
    auto status = await_exit(guard, child->pidfd.get(), stop);
    if (!status) {
      finish_reader();
      return std::unexpected(describe_run_error(step.run, "the job was dropped"));
    }
    if (!*status) {
      finish_reader();
      return std::unexpected(describe_run_error(step.run, status->error().message()));
    }
    // The program has ended: the reader takes what is left in the pipe and ends.
    err_reader.join();
    // Exit code 0 moves on to the next step; any other code ends the whole run with the best
    // explanation available.
    if (platform::exit_code_of(**status) == 0) continue;
    if (last_err) return std::unexpected(message_text_with("mods-error-setup-failed-with", {{"line", *last_err}}));
    if (last_out) return std::unexpected(message_text_with("mods-error-setup-failed-with", {{"line", *last_out}}));
    return std::unexpected(message_text("mods-error-setup-failed"));
  }
  return {};
}

}  // namespace tarnwick
