/*
 * Removes what a download leaves behind: its torrent from the engine, its staging folder and any
 * emptied folders above it, and, for a discarded download, the kept torrent copy. Errors come back
 * as text.
 */
#include "src/download/tidy.h"

#include <fmt/format.h>

#include <system_error>

#include "core/error.h"

namespace tarnwick {

namespace fs = std::filesystem;

void remove_empty_staging_parent(const fs::path& staging, bool made) {
  // With a ".download" parent, that folder goes if empty, and with made set its parent goes if
  // empty too. Otherwise, with made set, the direct parent goes if empty. Failures are ignored.
  const fs::path downloads = staging.parent_path();
  std::error_code ignored;
  // remove() refuses a folder that still holds anything.
  if (downloads.filename() == ".download") {
    fs::remove(downloads, ignored);
    if (made) fs::remove(downloads.parent_path(), ignored);
  } else if (made) {
    fs::remove(downloads, ignored);
  }
}

std::expected<void, std::string> remove_staging_folder(const fs::path& staging, bool made) {
  std::error_code ec;
  fs::remove_all(staging, ec);
  // A staging folder that is already gone counts as removed; any other error skips tidying the
  // parents.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return std::unexpected(fmt::format("{}: {}", core::path_text(staging), ec.message()));
  }
  remove_empty_staging_parent(staging, made);
  return {};
}

std::optional<std::string> tidy_download(std::optional<TorrentEngine> engine, std::optional<AddedTorrent> added,
                                         std::optional<std::pair<fs::path, bool>> staging) {
  std::optional<std::string> error;
  if (engine && added) {
    if (auto removed = remove_torrent_bounded(*engine, *added); !removed) error = std::move(removed.error());
  }
  if (staging) {
    auto removed = remove_staging_folder(staging->first, staging->second);
    // Both steps run, and the engine's error, coming first, is the one kept.
    if (!removed && !error) error = std::move(removed.error());
  }
  return error;
}

std::optional<std::string> discard_download_files(std::optional<std::pair<fs::path, bool>> staging,
                                                  std::optional<fs::path> kept_copy) {
  // A staging error returns before the kept copy is touched.
  if (auto error = tidy_download(std::nullopt, std::nullopt, std::move(staging))) return error;
  if (kept_copy) {
    std::error_code ec;
    fs::remove(*kept_copy, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      return fmt::format("{}: {}", core::path_text(*kept_copy), ec.message());
    }
  }
  return std::nullopt;
}

}  // namespace tarnwick
