#pragma once
// The running marker: an empty file that says a game of a client folder was
// started through a launcher's wrapper and still runs.
#include <filesystem>

namespace tarnwick {

// <roaming>/tarnwick/running/<folder name>-<first 4 bytes of the SHA-1 of the
// path's bytes, in hexadecimal>. Relative when the roaming folder is unknown.
std::filesystem::path build_running_marker_path(const std::filesystem::path& folder);

}  // namespace tarnwick
