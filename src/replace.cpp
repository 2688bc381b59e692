/*
 * Implements the replace road: this process copies its own executable's bytes over an installed
 * target once the window that started it has ended, then starts the target again. apply_update
 * reads this executable once and retries until a deadline; each attempt first checks the old
 * window through a pidfd and then calls put_in_place. put_in_place writes a .partial file beside
 * the resolved target and renames it over the target. replace_main takes the old window's id and
 * an optional shorter give-up time from the environment. On failure it writes the error text to
 * failed.txt in the update folder, and in every case it restarts the target with both variables
 * removed.
 */
#include "src/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "core/error.h"
#include "platform/folders.h"
#include "platform/fsync.h"
#include "platform/log.h"
#include "platform/process.h"
#include "src/errors.h"
#include "src/update/restart.h"

namespace tarnwick {

std::filesystem::path update_folder() { return platform::local_dir() / "tarnwick" / "update"; }

std::filesystem::path failure_note_path() { return update_folder() / "failed.txt"; }

namespace {

constexpr const char* LOG = "tarnwick::update";
// Test seam: a shorter give-up time for the replace road, in milliseconds.
constexpr const char* GIVE_UP_VARIABLE = "TARNWICK_REPLACE_GIVE_UP_MS";

// Wraps a path and an error code into core::Error and renders its whole chain as text, which is
// the form every error in this file takes.
std::string io_text(const std::filesystem::path& path, std::error_code ec) {
  return error_chain_text(core::Error::io(path, ec));
}

// Reads errno at the moment of the call, so callers must call it right after the failing call,
// before anything else can change errno.
std::error_code last_error() { return std::error_code(errno, std::system_category()); }

// Accepts only a whole, positive decimal number. Null, "", "12ms", "-5" and "0" all give nullopt,
// while "1500" gives 1500; from_chars also refuses leading spaces and a plus sign.
std::optional<long long> number_in(const char* text) {
  if (!text || !*text) return std::nullopt;
  const std::string_view view(text);
  long long value = 0;
  const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (ec != std::errc() || end != view.data() + view.size() || value <= 0) return std::nullopt;
  return value;
}

// Reads the whole file as binary; a failed open or a bad stream becomes the path's error text.
std::expected<std::string, std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(io_text(path, last_error()));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(io_text(path, last_error()));
  return bytes;
}

// Whether the window that handed over still runs (a pidfd ignores a later
// process that reuses the id once it is open).
bool still_runs(pid_t pid) {
  // An id that cannot be opened as a pidfd counts as ended, so a window that has already exited
  // lets the attempt go on.
  auto fd = platform::open_pidfd(pid);
  return fd && platform::pidfd_running(fd->get());
}

std::expected<void, std::string> write_beside(const std::filesystem::path& partial, const std::string& bytes,
                                              mode_t mode) {
  // O_NOFOLLOW refuses to write through a link placed at the partial name, and O_TRUNC discards
  // the leftovers of an earlier attempt. The 0700 creation mode is replaced by the target's mode
  // below.
  platform::UniqueFd file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0700));
  if (!file) return std::unexpected(io_text(partial, last_error()));
  std::string_view rest(bytes);
  // write may take only part of the bytes: the loop advances past what was written and retries on
  // EINTR.
  while (!rest.empty()) {
    const auto n = ::write(file.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_text(partial, last_error()));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // The mode is set and the data is flushed before the rename, so the file that appears under the
  // target's name is already complete and carries the old program's permissions.
  if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0) {
    return std::unexpected(io_text(partial, last_error()));
  }
  // release hands the descriptor to close, so UniqueFd does not close it a second time and close's
  // own error is still checked.
  if (::close(file.release()) != 0) return std::unexpected(io_text(partial, last_error()));
  return {};
}

// One attempt. The running program is never written into: the new bytes go
// beside it and replace it by a rename.
std::expected<void, std::string> put_in_place(const std::filesystem::path& target, const std::string& bytes) {
  std::error_code ec;
  // canonical follows links, so the rename replaces the real file rather than a link to it; a
  // missing target fails here, so the target is never created.
  const auto real = std::filesystem::canonical(target, ec);
  if (ec) return std::unexpected(io_text(target, ec));
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) return std::unexpected(io_text(target, last_error()));
  if (S_ISDIR(st.st_mode)) return std::unexpected(io_text(target, std::make_error_code(std::errc::is_a_directory)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(io_text(target, std::make_error_code(std::errc::invalid_argument)));

  auto partial = real;
  partial += ".partial";
  // Only the permission bits (07777) are carried over, including the setuid, setgid and sticky
  // bits.
  auto written = write_beside(partial, bytes, st.st_mode & 07777);
  // The rename replaces the target in one step within its own folder. If it fails, the written
  // partial is removed just below.
  if (written && ::rename(partial.c_str(), real.c_str()) != 0) written = std::unexpected(io_text(target, last_error()));
  if (!written) {
    // Any failure removes the partial file; an error from the removal is ignored.
    std::filesystem::remove(partial, ec);
    return written;
  }
  // Flushing the folder makes the rename itself durable, not just the file's data.
  if (auto e = platform::flush_folder(real.parent_path())) return std::unexpected(io_text(real.parent_path(), e));
  return {};
}

}  // namespace

std::expected<void, std::string> apply_update(const std::filesystem::path& target, std::optional<pid_t> old_window,
                                              ApplyTiming timing) {
  const auto own = platform::self_exe();
  if (!own) return std::unexpected(io_text("/proc/self/exe", last_error()));
  // The bytes are read once before the loop, so every attempt writes the same bytes.
  auto bytes = read_whole(*own);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The deadline is fixed once on the steady clock. With the defaults of 30000 ms and 500 ms
  // pauses, that allows about 60 attempts.
  const auto give_up = std::chrono::steady_clock::now() + timing.give_up;
  for (;;) {
    auto attempt = [&]() -> std::expected<void, std::string> {
      // While the old window still runs, the attempt fails without touching the target.
      if (old_window && still_runs(*old_window)) {
        return std::unexpected(fmt::format("the window that is being updated (process {}) still runs", *old_window));
      }
      return put_in_place(target, *bytes);
    }();
    if (attempt) return {};
    // The deadline is checked only after an attempt, so even a zero give-up time makes one
    // attempt, and the error returned is always the last attempt's.
    if (std::chrono::steady_clock::now() >= give_up) return attempt;
    TLOG_DEBUG(LOG, "Not yet: {}", attempt.error());
    std::this_thread::sleep_for(timing.pause);
  }
}

int replace_main(const std::string& target) {
  const std::filesystem::path path(target);
  std::optional<pid_t> old_window;
  // Without a readable id there is no window to wait for.
  if (auto pid = number_in(std::getenv(REPLACED_PID_VARIABLE))) old_window = static_cast<pid_t>(*pid);
  ApplyTiming timing;
  // Only the give-up time can be shortened this way; the pause stays at its default.
  if (auto ms = number_in(std::getenv(GIVE_UP_VARIABLE))) timing.give_up = std::chrono::milliseconds(*ms);

  int status = 0;
  if (auto applied = apply_update(path, old_window, timing); applied) {
    TLOG_INFO(LOG, "Put in place at {}", core::path_text(path));
  } else {
    TLOG_ERROR(LOG, "Could not put this in place at {}: {}", core::path_text(path), applied.error());
    std::error_code ec;
    // Errors from creating the folder and from writing the note are ignored; the status of 1 still
    // reports the failure.
    std::filesystem::create_directories(update_folder(), ec);
    std::ofstream(failure_note_path(), std::ios::binary | std::ios::trunc) << applied.error();
    status = 1;
  }
  // The restarted launcher is no window's replacement: the id stays behind.
  if (auto started = start_detached({target}, {REPLACED_PID_VARIABLE, GIVE_UP_VARIABLE}); !started) {
    // A failed restart is only logged; it does not change the status.
    TLOG_ERROR(LOG, "Could not start {}: {}", core::path_text(path), started.error());
  }
  return status;
}

}  // namespace tarnwick
