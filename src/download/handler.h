#pragma once
// The client download's messages, outcomes and the handler entry points the
// application loop calls. Stopping and tidying up are complete; the rest of
// the handler comes with the download page.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/clients/identity.h"
#include "src/download/record.h"
#include "src/net/http.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace download_msg {
struct Tidied {
  std::optional<std::string> error;
};
struct Tick {};
struct Stop {};
struct Hide {};
struct Show {};
}  // namespace download_msg
using DownloadMessage =
    std::variant<download_msg::Tidied, download_msg::Tick, download_msg::Stop, download_msg::Hide, download_msg::Show>;

// What the check of a client needs of its patches.
struct PatchesInput {
  std::shared_ptr<const void> report;
};

namespace download_job {
struct New {
  std::filesystem::path folder;
  TorrentSource source;
};
struct Check {
  std::filesystem::path folder;
  PatchesInput patches;
};
struct CheckAgainst {
  TorrentSource source;
  std::filesystem::path folder;
  PatchesInput patches;
};
struct Languages {
  std::filesystem::path folder;
  std::vector<core::Locale> languages;
};
}  // namespace download_job
using DownloadJob =
    std::variant<download_job::New, download_job::Check, download_job::CheckAgainst, download_job::Languages>;

namespace download_outcome {
struct KeepUnfinished {
  ClientTorrent torrent;
};
struct ClientDownloaded {
  core::ClientIdentity client;
  ClientTorrent torrent;
  std::string notice;
};
struct TorrentFor {
  std::filesystem::path folder;
  ClientTorrent torrent;
};
struct Repaired {
  std::filesystem::path folder;
  std::string notice;
};
struct LanguagesDownloaded {
  std::filesystem::path folder;
  std::string notice;
};
struct LanguagesDeleted {
  std::filesystem::path folder;
};
struct Discarded {
  std::string info_hash;
};
struct ForMods {
  ModsMessage message;
};
}  // namespace download_outcome
using DownloadOutcome =
    std::optional<std::variant<download_outcome::KeepUnfinished, download_outcome::ClientDownloaded,
                               download_outcome::TorrentFor, download_outcome::Repaired,
                               download_outcome::LanguagesDownloaded, download_outcome::LanguagesDeleted,
                               download_outcome::Discarded, download_outcome::ForMods>>;

struct DownloadResult {
  toolkit::Task<DownloadMessage> task;
  DownloadOutcome outcome;
};

// The download handler: the progress tick, hiding and showing the dialog,
// stopping, and the tidy-up's answer.
DownloadResult download_update(DownloadState& state, DownloadMessage message, const Config& config,
                               const WebClientSlot& client, bool game_runs, Toasts& toasts);

// Starts a job as the one record; refused (no task, nothing changed) while
// a record exists whose phase is not Checked, Intact or Failed.
toolkit::Task<DownloadMessage> start_download_job(DownloadState& state, DownloadJob job, const Config& config,
                                                  const WebClientSlot& client);

// Whether a new job may start now.
bool may_start_download_job(const DownloadState& state);

// Takes the record out at once and tidies up what it leaves; logs "Stopped {}"
// unless it had finished or failed.
toolkit::Task<DownloadMessage> stop_download(DownloadState& state);

// The staging folder a stopped record abandons, with the `made` flag of its
// download folder: only a new client's download that never recorded its torrent.
std::optional<std::pair<std::filesystem::path, bool>> abandoned_staging(const ClientDownload& record);

// Has the engine drop the torrent and deletes an abandoned staging folder;
// answers with Tidied. No task when there is nothing to tidy.
toolkit::Task<DownloadMessage> start_tidy_up(std::optional<TorrentEngine> engine, std::optional<AddedTorrent> added,
                                             std::optional<std::pair<std::filesystem::path, bool>> staging);

}  // namespace tarnwick
