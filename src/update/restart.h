#pragma once
// Starting the program that puts the update in place, and the restarted
// launcher after it: detached processes in sessions of their own, not waited for.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Carries the window's process id to the `--replace` process, which waits
// for that process to end before it puts the new program in place.
inline constexpr const char* REPLACED_PID_VARIABLE = "TARNWICK_REPLACED_PID";

// This program's own path, as /proc/self/exe named it when the process
// started (a later rename over it would read "(deleted)").
std::expected<std::filesystem::path, std::string> own_path_at_start();

// Starts `argv` (argv[0] a path, never looked up in PATH) in a session of
// its own, without a parent-death signal, and does not wait for it. `env`
// entries NAME=value are added or replace; a bare NAME removes the variable.
std::expected<pid_t, std::string> start_detached(const std::vector<std::string>& argv,
                                                 const std::vector<std::string>& env = {});

// start_replacing_self with the window's own path given: `file --replace own`,
// with this process's id in REPLACED_PID_VARIABLE.
std::expected<void, std::string> start_replacing(const std::filesystem::path& file, const std::filesystem::path& own);

}  // namespace tarnwick
