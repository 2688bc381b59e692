#pragma once
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick {

// The update folder: <local>/tarnwick/update.
std::filesystem::path update_folder();
// The note a failed replace leaves for the next start: failed.txt there.
std::filesystem::path failure_note_path();

// How long putting the update in place keeps trying, and how often.
struct ApplyTiming {
  std::chrono::milliseconds give_up{30'000};
  std::chrono::milliseconds pause{500};
};

// Puts this executable's bytes in place of `target` (a regular file, links
// followed, never created): once the process `old_window` has ended, writes
// `<target>.partial` beside it with the target's mode, flushes it, renames it
// over the target and flushes the folder, so that the target is always
// either the old program whole or the new one. Tries again every pause
// ("Not yet: {}" at debug) until the give-up time; the error is the last
// attempt's text.
std::expected<void, std::string> apply_update(const std::filesystem::path& target, std::optional<pid_t> old_window,
                                              ApplyTiming timing = {});

// The replace road of the entry: put this executable in place at `target`,
// start it and give the process status (0 put in place, 1 not).
int replace_main(const std::string& target);

}  // namespace tarnwick
