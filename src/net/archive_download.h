#pragma once
// A catalog install's download: the archive comes into memory with progress
// (refused past 512 MiB, GitHub's and GitLab's rate limits recognised) and is
// then unpacked into a staging folder and installed with its marker.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/addons/marker.h"
#include "core/catalog.h"
#include "core/error.h"
#include "platform/byte_buffer.h"
#include "src/addons/install_stage.h"
#include "src/net/github.h"
#include "src/net/http.h"

namespace tarnwick::net {

inline constexpr std::uint64_t archive_size_limit = 536'870'912;  // 512 MiB
inline constexpr std::uint64_t archive_progress_step = 65'536;

struct ArchiveDownload {
  core::Download download;                 // its url is fetched; its folders are installed
  std::vector<std::string> remove_first;   // installed folders the install takes away
  std::string source_name;                 // shown with the progress, before every error
  std::filesystem::path client;            // the client folder
  // The main client, or the text of the error that kept it from being built.
  std::expected<HttpClient, std::string> main_client = std::unexpected(std::string());
  std::optional<GitHubCredentials> credentials;
  std::shared_ptr<const std::atomic<bool>> cancel;  // set by the Addons page to stop the download
};

// How the download ended: the folders installed, an error text ("source:
// what"), or called off (no text).
struct ArchiveCancelled {
  friend bool operator==(const ArchiveCancelled&, const ArchiveCancelled&) = default;
};
using ArchiveDownloadResult = std::variant<std::vector<std::string>, std::string, ArchiveCancelled>;

// Runs the whole download and install, sending each progress item through
// `progress` before the next chunk is read: Downloading with 0, then at
// least 64 KiB apart, then Installing. Blocking: the producer of a stream on
// the blocking pool, which also does the install's file work.
ArchiveDownloadResult download_addon_archive(const ArchiveDownload& job,
                                             const std::function<void(InstallStage)>& progress);

// Unpacks the archive into a staging folder in the client's
// Interface/AddOns and installs the named folders with their marker; the
// staging folder is gone afterwards, also after a failure.
core::Result<std::vector<std::string>> install_downloaded_archive(const std::filesystem::path& client,
                                                                  platform::ByteBuffer archive,
                                                                  const core::Marker& marker,
                                                                  const std::vector<std::string>& names,
                                                                  const std::vector<std::string>& remove_first);

}  // namespace tarnwick::net
