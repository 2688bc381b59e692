#include "src/download/handler.h"

#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/download/tidy.h"
#include "src/i18n.h"

namespace tarnwick {

namespace {
constexpr const char* LOG = "tarnwick::download";
}

std::optional<std::pair<std::filesystem::path, bool>> abandoned_staging(const ClientDownload& record) {
  if (!record.staging || !is_new(record.purpose) || record.torrent) return std::nullopt;
  return std::pair{*record.staging, record.found ? record.found->made : false};
}

toolkit::Task<DownloadMessage> start_tidy_up(std::optional<TorrentEngine>, std::optional<AddedTorrent> added,
                                             std::optional<std::pair<std::filesystem::path, bool>> staging) {
  if (!added && !staging) return {};
  // The engine lets go of the torrent when the engine module lands; the
  // handles are dropped with the job.
  return run_blocking<DownloadMessage>(
      [added = std::move(added), staging = std::move(staging)]() -> std::expected<void, std::string> {
        if (staging) return remove_staging_folder(staging->first, staging->second);
        return {};
      },
      [](std::expected<void, std::string> done) -> DownloadMessage {
        if (done) return download_msg::Tidied{};
        return download_msg::Tidied{std::move(done.error())};
      });
}

toolkit::Task<DownloadMessage> stop_download(DownloadState& state) {
  if (!state.download) return {};
  ClientDownload record = std::move(*state.download);
  state.download.reset();
  if (!phase_in(record.phase, QUIET_STOP_PHASES)) TLOG_INFO(LOG, "Stopped {}", client_download_name(record));
  return start_tidy_up(state.engine, std::move(record.added), abandoned_staging(record));
}

bool may_start_download_job(const DownloadState& state) {
  return !state.download || phase_in(state.download->phase, NEW_JOB_PHASES);
}

toolkit::Task<DownloadMessage> start_download_job(DownloadState& state, DownloadJob job, const Config&,
                                                  const WebClientSlot&) {
  if (!may_start_download_job(state)) return {};
  ClientDownload record;
  record.job = ++state.job_serial;
  std::visit(
      [&](auto&& j) {
        using T = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<T, download_job::New>) {
          record.purpose = purpose::New{std::move(j.source)};
        } else if constexpr (std::is_same_v<T, download_job::Languages>) {
          record.purpose = purpose::Languages{};
          record.client = std::move(j.folder);
        } else {
          record.purpose = purpose::Files{};
          record.client = std::move(j.folder);
        }
      },
      std::move(job));
  state.download = std::move(record);
  return {};
}

DownloadResult download_update(DownloadState& state, DownloadMessage message, const Config&, const WebClientSlot&,
                               bool, Toasts& toasts) {
  DownloadResult result;
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, download_msg::Tidied>) {
          if (m.error) push_error_toast(toasts, message_text_with("download-tidy-failed", {{"error", *m.error}}));
        } else if constexpr (std::is_same_v<T, download_msg::Tick>) {
          if (!state.download || !phase_in(state.download->phase, ACTIVE_PHASES)) return;
          if (const auto* shared = record_progress(*state.download)) {
            state.download->progress = snapshot_download_progress(*shared);
          }
        } else if constexpr (std::is_same_v<T, download_msg::Hide>) {
          if (state.download) state.download->hidden = true;
        } else if constexpr (std::is_same_v<T, download_msg::Show>) {
          if (state.download) state.download->hidden = false;
        } else if constexpr (std::is_same_v<T, download_msg::Stop>) {
          if (!state.download) return;
          auto& record = *state.download;
          if (auto* comparing = std::get_if<phase::Comparing>(&record.phase)) {
            comparing->stop->store(true);
            record.stopping = true;
          } else if (auto* languages = std::get_if<phase::Languages>(&record.phase)) {
            if (languages->deleting) {
              record.stopping = true;
            } else {
              result.task = stop_download(state);
            }
          } else if (std::holds_alternative<phase::Connecting>(record.phase) ||
                     std::holds_alternative<phase::ReadingExe>(record.phase) ||
                     std::holds_alternative<phase::CheckingMods>(record.phase) ||
                     std::holds_alternative<phase::Readying>(record.phase) ||
                     std::holds_alternative<phase::Putting>(record.phase)) {
            record.stopping = true;
          } else {
            result.task = stop_download(state);
          }
        }
      },
      std::move(message));
  return result;
}

}  // namespace tarnwick
