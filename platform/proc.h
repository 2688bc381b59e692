#pragma once
// What /proc tells of other processes: names, images, command lines, folders.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The ids of the processes whose short name (/proc/<pid>/comm, without its
// line end) the predicate accepts. Processes that vanish meanwhile are skipped.
std::vector<pid_t> find_processes(const std::function<bool(std::string_view comm)>& accept);

// /proc/<pid>/exe: the image the process runs.
std::optional<std::filesystem::path> process_image(pid_t pid);
// /proc/<pid>/cwd: the folder the process runs in.
std::optional<std::filesystem::path> process_folder(pid_t pid);
// The words of /proc/<pid>/cmdline.
std::vector<std::string> process_arguments(pid_t pid);
// One variable of /proc/<pid>/environ (readable for our own processes only).
std::optional<std::string> process_variable(pid_t pid, std::string_view name);

}  // namespace platform
