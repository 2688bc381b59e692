#pragma once
// The bytes of a mod release's downloads: taken from what the job already
// holds, else from the kept copy on disk, else downloaded with progress; and
// the kept copies written after a stage succeeded, one folder per mod, the
// copies of the mod's other versions cleaned away.
//
// Blocking: every call here runs in a job body on the blocking pool.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mods/release_facts.h"
#include "platform/byte_buffer.h"
#include "src/mods/job.h"
#include "src/net/github.h"
#include "src/net/http.h"

namespace tarnwick {

// One download's content, shared read-only between the page and the stages.
using ReleaseBytes = std::shared_ptr<const platform::ByteBuffer>;
// Download address to content.
using ReleaseFiles = std::map<std::string, ReleaseBytes>;

struct ReleaseDownloads {
  ReleaseFiles files;
  std::vector<std::string> as_kept;  // read back from kept copies, in address order
};

// How a job reaches the network: the shared client and, when a GitHub token
// is known, the access that sends it only to GitHub.
struct ReleaseAccess {
  net::HttpClient client;
  std::optional<net::GitHubCredentials> download_access;
  // The largest download held in memory; none: half the physical memory.
  std::optional<std::uint64_t> max_body;
};

// Half the machine's physical memory: the cap on one download held in memory.
std::uint64_t release_download_cap();

// The text with every character but ASCII letters, digits, "+", "-", "."
// and "_" replaced by one "_".
std::string safe_file_name(std::string_view text);

// `<kept>/<mod id>/<version>-<file name of the address>`, each part cleaned.
std::filesystem::path download_file_name(const std::filesystem::path& kept, std::string_view mod_id,
                                         std::string_view version, std::string_view address);

// Writes the kept copy through "<name>.partial" and then deletes the files of
// the mod's folder that don't begin with "<version>-". Failures are logged.
void keep_release_file(const std::filesystem::path& path, std::span<const std::uint8_t> content,
                       std::string_view version);

// A body's reader: hands each piece to the given function as it arrives
// (false from it stops the read) and gives the error text when the body
// breaks off.
using BodyPieces = std::function<std::expected<void, std::string>(const std::function<bool(std::string_view)>&)>;

// Reads a body whose length the answer announced as `total` (or not):
// `Downloading` with 0 at the start, then after each piece once 64 KiB more
// than last told have come; nothing at the end.
std::expected<ReleaseBytes, std::string> read_release_body(const BodyPieces& read,
                                                           std::optional<std::uint64_t> total,
                                                           const ModJobSender& progress);

// One download with `Downloading` progress: 0 at the start, then whenever
// 64 KiB more have come. Gives the bytes or the error text.
std::expected<ReleaseBytes, std::string> download_release_file(const std::string& address,
                                                               const ReleaseAccess& access,
                                                               const ModJobSender& progress);

// Every address in order: from `known`, else the kept copy, else downloaded.
// The first failed download ends the fetch with its text.
std::expected<ReleaseDownloads, std::string> fetch_release_files(const std::vector<std::string>& addresses,
                                                                 ReleaseFiles known,
                                                                 const std::optional<std::filesystem::path>& kept,
                                                                 std::string_view mod_id, std::string_view version,
                                                                 const ReleaseAccess& access,
                                                                 const ModJobSender& progress);

// Kept copies that proved bad: each address of `as_kept` loses its kept copy
// and is downloaded again into `downloads`. The first failed download ends
// it with its text.
std::expected<void, std::string> refetch_kept_copies(ReleaseDownloads& downloads,
                                                     const std::optional<std::filesystem::path>& kept,
                                                     std::string_view mod_id, std::string_view version,
                                                     const ReleaseAccess& access, const ModJobSender& progress);

// Writes the kept copy of each address of `keep` that `files` holds; gives
// the addresses whose kept copy is then found on disk.
std::vector<std::string> keep_release_files(const std::vector<std::string>& keep, const ReleaseFiles& files,
                                            const std::optional<std::filesystem::path>& kept,
                                            std::string_view mod_id, std::string_view version);

// The downloads as the core's install and inspection take them.
core::mods::DownloadedFiles downloaded_view(const ReleaseFiles& files);

}  // namespace tarnwick
