#pragma once
// The patch scans as the application follows them: one entry per client
// folder with whether a scan runs and how far it got, whether it has been
// slow enough to show the banner, the result kept for the current client,
// whether another scan was asked for meanwhile, and the locale to scan with.
// Also the messages of the scan stream and of the archive listing job.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/locale.h"
#include "core/patches/listing.h"
#include "core/patches/scan.h"
#include "src/config.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

using core::patches::InspectionProgress;
using core::patches::ListedArchive;
using core::patches::PatchInspection;

namespace scan_state {
struct Idle {};
// A scan runs and has not reported yet.
struct Started {};
// A scan runs; its last progress item.
struct Reported {
  InspectionProgress item;
};
}  // namespace scan_state
using ScanState = std::variant<scan_state::Idle, scan_state::Started, scan_state::Reported>;

struct ClientPatches {
  ScanState state;
  bool slow = false;  // an item of the running scan reported more than 2 s
  std::shared_ptr<const PatchInspection> inspection;
  bool restart = false;  // asked for again while a scan ran
  core::Locale locale = core::Locale::enUS;
  bool running() const { return !std::holds_alternative<scan_state::Idle>(state); }
};

struct PatchesState {
  std::filesystem::path cache_root;  // the patch-facts cache
  std::optional<std::filesystem::path> current;  // the client asked for last
  std::map<std::filesystem::path, ClientPatches, FolderLess> entries;
};

namespace patch_msg {
// One progress item of a client's scan.
struct Progress {
  std::filesystem::path folder;
  InspectionProgress item;
};
// The end of a client's scan.
struct Inspected {
  std::filesystem::path folder;
  std::expected<std::shared_ptr<const PatchInspection>, std::string> result;
};
// The end of the archive listing job.
struct ArchivesListed {
  std::expected<std::vector<ListedArchive>, std::string> result;
  std::filesystem::path folder;
};
}  // namespace patch_msg
using PatchesMessage = std::variant<patch_msg::Progress, patch_msg::Inspected, patch_msg::ArchivesListed>;

// The scan the stream runs (the real one unless a test gives another).
using PatchScan = std::function<std::expected<PatchInspection, std::string>(
    const std::filesystem::path&, core::Locale, const std::filesystem::path&, const core::patches::ProgressSink&)>;

// Asks for a scan of the client now: drops the kept results when the client
// is another than the current one, then starts a scan, or marks a running
// one to run again.
toolkit::Task<PatchesMessage> ensure_patch_inspection(PatchesState& patches, const std::filesystem::path& folder,
                                                      core::Locale locale);
// Starts a scan of a client that has an entry; no task without one.
toolkit::Task<PatchesMessage> start_patch_inspection(PatchesState& patches, const std::filesystem::path& folder);
// The scan as a stream: every progress item in order, then one Inspected;
// a scan that throws ends with the runtime's "task N panicked …".
toolkit::Task<PatchesMessage> patch_inspection_stream(const std::filesystem::path& folder, core::Locale locale,
                                                      const std::filesystem::path& cache_root, PatchScan scan = {});
toolkit::Task<PatchesMessage> patches_update(PatchesState& patches, PatchesMessage message, Toasts& toasts);

// The archive listing job, run when the window gets the focus back.
toolkit::Task<PatchesMessage> start_archive_listing(const std::filesystem::path& folder, core::Locale locale);

// Drops a forgotten client's entry and, on the blocking pool, its cache records.
toolkit::Task<PatchesMessage> forget_client_patches(PatchesState& patches, const std::filesystem::path& folder);

// The entry of a client, if it has one.
const ClientPatches* find_client_patches(const PatchesState& patches, const std::filesystem::path& folder);

}  // namespace tarnwick
