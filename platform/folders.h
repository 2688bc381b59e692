#pragma once
// Linux forms of the per-user folders the program keeps its files in.
#include <filesystem>
#include <optional>

namespace platform {

// $XDG_CONFIG_HOME, else ~/.config: where settings live (the "roaming" folder).
// Empty when neither can be made out.
std::filesystem::path roaming_dir();
// $XDG_DATA_HOME, else ~/.local/share: caches, downloads (the "local" folder).
std::filesystem::path local_dir();
// The user's home folder, or empty.
std::filesystem::path home_dir();
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::filesystem::path runtime_dir();
// The running executable's own path (/proc/self/exe).
std::optional<std::filesystem::path> self_exe();

}  // namespace platform
