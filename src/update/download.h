#pragma once
// Fetching the newer executable into the update folder, with its length and
// SHA-256 checked against the manifest.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "src/net/http.h"

namespace tarnwick {

// Progress is reported once per this many bytes of the body.
inline constexpr std::uint64_t UPDATE_PROGRESS_STEP = 262'144;

// "tarnwick-<version>", with every '/', '\' and ':' of the version made '_',
// so that the file lies directly in the update folder.
std::string downloaded_file_name(std::string_view version);

// Downloads `url` into `target` (its folder made first), calling
// `progress(received)` at every 256 KiB step, and checks the length against
// `size` while the body arrives and at its end, then the SHA-256 (case
// ignored). A file that passes gets its execute bits and its path comes back;
// after any failure the file is gone and the error text comes back. Only
// https addresses are fetched. Blocking.
std::expected<std::filesystem::path, std::string> fetch_newer_release(
    const WebClientSlot& client, const std::string& url, const std::string& sha256, std::uint64_t size,
    const std::filesystem::path& target, const std::function<void(std::uint64_t)>& progress);

}  // namespace tarnwick
