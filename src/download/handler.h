#pragma once
// The client download's messages, jobs and outcomes, and the handler that
// moves the one record through its phases.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/clients/identity.h"
#include "src/download/record.h"
#include "src/download/report.h"
#include "src/errors.h"
#include "src/net/http.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace download_msg {
struct TorrentFound {
  std::uint64_t job = 0;
  std::expected<FoundTorrent, std::string> result;
};
struct EngineStarted {
  std::uint64_t job = 0;
  std::expected<std::pair<TorrentEngine, AddedTorrent>, std::string> result;
};
struct ExeRead {
  std::uint64_t job = 0;
  std::expected<core::ClientIdentity, std::string> result;
};
struct DownloadStarted {
  std::uint64_t job = 0;
  std::expected<void, std::string> result;
};
struct ModsChecked {
  std::uint64_t job = 0;
  std::expected<ClientMods, std::string> result;
};
struct FilesChecked {
  std::uint64_t job = 0;
  std::expected<std::optional<FileCheck>, std::string> result;  // none: the check was stopped
};
struct FilesReadied {
  std::uint64_t job = 0;
  std::expected<std::vector<bool>, std::string> result;  // per piece: the staging folder holds it intact
};
struct FilesPut {
  std::uint64_t job = 0;
  std::expected<std::optional<core::ClientIdentity>, std::string> result;
};
struct Tidied {
  std::optional<std::string> error;
};
struct Tick {};
struct ResumeDownload {
  std::string info_hash;
};
struct DiscardDownload {
  std::string info_hash;
};
struct DeleteDownload {
  std::string info_hash;
};
struct KeepDownload {};
struct ToggleLanguage {
  bool on = false;
  core::Locale locale{};
};
struct StartDownload {};
struct Repair {};
struct DownloadLanguage {
  core::Locale locale{};
};
struct AskDeleteLanguage {
  core::Locale locale{};
};
struct DeleteLanguage {};
struct KeepLanguage {};
struct LanguageDeleted {
  std::uint64_t job = 0;
  core::Locale locale{};
  std::expected<void, std::string> result;
};
struct Stop {};
struct Hide {};
struct Show {};
}  // namespace download_msg
using DownloadMessage =
    std::variant<download_msg::TorrentFound, download_msg::EngineStarted, download_msg::ExeRead,
                 download_msg::DownloadStarted, download_msg::ModsChecked, download_msg::FilesChecked,
                 download_msg::FilesReadied, download_msg::FilesPut, download_msg::Tidied, download_msg::Tick,
                 download_msg::ResumeDownload, download_msg::DiscardDownload, download_msg::DeleteDownload,
                 download_msg::KeepDownload, download_msg::ToggleLanguage, download_msg::StartDownload,
                 download_msg::Repair, download_msg::DownloadLanguage, download_msg::AskDeleteLanguage,
                 download_msg::DeleteLanguage, download_msg::KeepLanguage, download_msg::LanguageDeleted,
                 download_msg::Stop, download_msg::Hide, download_msg::Show>;

// What the check of a client reads of its patches: none when they were
// never looked at.
struct PatchesInput {
  std::shared_ptr<const report::PatchFindings> findings;
};

namespace download_job {
struct New {
  std::filesystem::path folder;
  TorrentSource source;
};
struct Resume {
  std::string info_hash;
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
  std::vector<core::Locale> languages;  // the locales the client holds
  std::optional<core::Locale> played;
};
}  // namespace download_job
using DownloadJob = std::variant<download_job::New, download_job::Resume, download_job::Check,
                                 download_job::CheckAgainst, download_job::Languages>;

namespace download_outcome {
struct RecordDownload {
  ClientTorrent torrent;
};
struct ClientTorrentFound {
  std::filesystem::path folder;
  ClientTorrent torrent;
};
struct ClientDownloaded {
  core::ClientIdentity client;
  ClientTorrent torrent;
  std::filesystem::path root;  // the folder the client's torrent downloads into
  std::string notice;
};
struct Repaired {
  std::filesystem::path folder;
  std::string notice;
};
struct LanguageDownloaded {
  std::filesystem::path folder;
  std::string notice;
};
struct LanguageDeleted {
  std::filesystem::path folder;
};
struct Discarded {
  std::string info_hash;
};
struct ModsChecked {
  std::filesystem::path folder;
  ClientMods mods;
};
}  // namespace download_outcome
// None: nothing for the application to do but run the task.
using DownloadOutcome =
    std::optional<std::variant<download_outcome::RecordDownload, download_outcome::ClientTorrentFound,
                               download_outcome::ClientDownloaded, download_outcome::Repaired,
                               download_outcome::LanguageDownloaded, download_outcome::LanguageDeleted,
                               download_outcome::Discarded, download_outcome::ModsChecked>>;

struct DownloadResult {
  toolkit::Task<DownloadMessage> task;
  DownloadOutcome outcome;
};

// The download handler: every download message, by the record's phase.
DownloadResult download_update(DownloadState& state, DownloadMessage message, const Config& config,
                               const WebClientSlot& client, bool game_runs, Toasts& toasts);

// Starts a job as the one record and returns its first task; refused (no
// task, nothing changed) while a record exists whose phase is not Checked,
// Intact or Failed.
toolkit::Task<DownloadMessage> start_download_job(DownloadState& state, DownloadJob job, const Config& config,
                                                  const WebClientSlot& client);

// Whether a new job may start now.
bool may_start_download_job(const DownloadState& state);

// Takes the record out at once and tidies up what it leaves; logs "Stopped {}"
// unless it had finished or failed.
toolkit::Task<DownloadMessage> stop_download(DownloadState& state);

// Ends the record in Failed with the text (or stops it when a stop was asked).
toolkit::Task<DownloadMessage> fail_download(DownloadState& state, std::string text);

// The staging folder a stopped record abandons, with the `made` flag of its
// download folder: only a new client's download that never recorded its torrent.
std::optional<std::pair<std::filesystem::path, bool>> abandoned_staging(const ClientDownload& record);

// Has the engine drop the torrent and deletes an abandoned staging folder;
// answers with Tidied. No task when there is nothing to tidy.
toolkit::Task<DownloadMessage> start_tidy_up(std::optional<TorrentEngine> engine, std::optional<AddedTorrent> added,
                                             std::optional<std::pair<std::filesystem::path, bool>> staging);

}  // namespace tarnwick
