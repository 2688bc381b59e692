#pragma once
// Finding and following the Wow.exe processes of client folders.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace tarnwick {

// One Wow.exe being followed: its image, a pidfd, its id.
struct GameProcess {
  std::filesystem::path image;
  platform::UniqueFd handle;
  pid_t pid = -1;
};

// The followed processes of the whole program, kept between scans.
struct GameProcesses {
  std::mutex lock;
  std::vector<GameProcess> kept;  // guarded by lock
  std::size_t listings = 0;       // how often /proc was walked (guarded by lock)
};
GameProcesses& game_processes();

// A path as text for comparing folders: lossy UTF-8, no leading "\\?\",
// "/" for "\", no trailing "/".
std::string normalize_process_path(const std::filesystem::path& path);
bool paths_match_ignoring_case(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether the process's image lies directly in the folder.
bool match_game_process(const GameProcess& process, const std::filesystem::path& folder);

// A Windows path ("C:\Games\WoW\Wow.exe") in a wine prefix: through the
// prefix's dosdevices link of its drive. None for other texts.
std::optional<std::filesystem::path> dos_path_in_prefix(std::string_view dos, const std::filesystem::path& prefix);

// The image of a process named Wow.exe: /proc/<pid>/exe, or, when that is
// wine's loader, the first word of its command line (a Unix path, relative to
// the process's folder, or a drive path through its wine prefix).
std::optional<std::filesystem::path> game_image(pid_t pid);

// The asked folders (in the order asked) whose game runs. Follows newly found
// Wow.exe processes of asked folders and drops the ended ones; walks /proc
// only when some asked folder has no live followed process.
std::vector<std::filesystem::path> scan_game_processes(const std::vector<std::filesystem::path>& folders,
                                                       GameProcesses& processes = game_processes());

}  // namespace tarnwick
