#pragma once
// Tidying up what a stopped, failed or discarded download left on disk.
#include <expected>
#include <filesystem>
#include <string>

namespace tarnwick {

// Deletes the staging folder with everything in it (a folder already gone
// counts as deleted); then, when `made` (the download created the client
// folder around it), removes that client folder if it is now empty. Failures
// of the second step are ignored. Blocking.
std::expected<void, std::string> remove_staging_folder(const std::filesystem::path& staging, bool made);

}  // namespace tarnwick
