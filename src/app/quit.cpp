#include "src/app/quit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/error.h"
#include "platform/log.h"
#include "src/download/handler.h"
#include "src/download/tidy.h"
#include "src/i18n.h"
#include "src/transfer/handler.h"

namespace tarnwick {

std::string percent_text(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return "0%";
  // Done can pass the total (the mods' total is measured before their files
  // are read), so the share is capped at 100.
  const auto percent = static_cast<std::uint64_t>(static_cast<unsigned __int128>(done) * 100 / total);
  return fmt::format("{}%", std::min<std::uint64_t>(percent, 100));
}

std::vector<std::string> activity_description(const App& app) {
  std::vector<std::string> lines;
  for (const auto& [key, install] : app.addons.installs) {
    if (!std::holds_alternative<InstallStage::Cancelling>(install.stage.value)) {
      lines.push_back(message_text_with("addons-installing", {{"name", install.name}}));
    }
  }
  std::sort(lines.begin(), lines.end());
  if (app.addons.external) {
    if (const auto* installing = std::get_if<external_install::Installing>(&*app.addons.external)) {
      const auto name = installing->path.filename();
      lines.push_back(message_text_with("addons-installing-from", {{"name", core::path_text(name)}}));
    }
  }
  if (app.addons.running_action) lines.push_back(*app.addons.running_action);
  if (app.clients.mods.job) lines.push_back(app.clients.mods.job->said);
  if (is_restoring(app.transfer)) {
    lines.push_back(message_text("transfer-importing-settings"));
  }
  if (app.download.download) {
    const auto& record = *app.download.download;
    const auto index = phase_index(record.phase);
    const std::string name = client_download_name(record);
    const std::string percent = percent_text(record.progress.done, record.progress.total);
    if (index < 32 && ((0x1802u >> index) & 1u)) {
      const bool repair = std::holds_alternative<purpose::Files>(record.purpose);
      const std::string verb = message_text(repair ? "download-verb-repair" : "download-verb");
      lines.push_back(message_text_with("download-progress", {{"verb", verb}, {"name", name}, {"percent", percent}}));
    } else if (index < 32 && ((0xcu >> index) & 1u)) {
      lines.push_back(message_text_with("download-getting-exe", {{"name", name}}));
    } else if (index == 13) {
      lines.push_back(message_text_with("download-putting-in-place", {{"name", name}, {"percent", percent}}));
    }
  }
  return lines;
}

void delete_undownloaded_client(DownloadState& download) {
  if (!download.download) return;
  ClientDownload record = std::move(*download.download);
  download.download.reset();
  // Only what a new client's download made before its torrent was recorded
  // goes: the staging folder, then the client folder when it made it and
  // nothing else is in it. A folder the user chose keeps its other files.
  const auto abandoned = abandoned_staging(record);
  if (!abandoned) return;
  TLOG_INFO("tarnwick::download", "Deleting {}: the client wasn't downloaded", core::path_text(abandoned->first));
  if (auto removed = remove_staging_folder(abandoned->first, abandoned->second); !removed) {
    TLOG_WARN("tarnwick::download", "Could not delete {}", removed.error());
  }
}

AppTask exit_task(const App& app) {
  toolkit::TaskCore core;
  core.actions.emplace_back(toolkit::TaskCore::Run{
      [saver = app.saver, hook = app.exit_hook](toolkit::Runtime&, toolkit::Sender) {
        // A change made just before quitting is still being written: let it land.
        if (!saver->wait(SAVE_WAIT_LIMIT)) TLOG_WARN("tarnwick", "Quitting before the settings were saved");
        if (hook) {
          hook();
          return;
        }
        // Running jobs and downloads are abandoned: the runtime's and the
        // engine's teardown would wait for them.
        std::fflush(nullptr);
        std::quick_exit(0);
      }});
  // Where the process goes on (a hook), the window still closes.
  return AppTask::batch_of(AppTask(std::move(core)), AppTask(toolkit::window::close()));
}

}  // namespace tarnwick
