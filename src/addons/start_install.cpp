/*
 * Turns an accepted catalog install into running work. It gathers the folders to remove first,
 * holds them together with the download's folders, records a RunningInstall under the download
 * key, and returns the archive download task. That task's progress and result come back as page
 * messages carrying the key. The page's entry and the job share one cancel flag. The entry is
 * recorded before the task is returned.
 */
#include "src/addons/start_install.h"

#include "core/addons/sources.h"
#include "core/error.h"
#include "platform/log.h"
#include "src/addons/plan.h"
#include "src/addons/texts.h"
#include "src/i18n.h"
#include "src/net/tasks.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::addons";

// Only the cancelled result is translated; the other results are converted into InstallResult
// unchanged.
InstallResult to_install_result(net::ArchiveDownloadResult result) {
  return std::visit(
      [](auto&& r) -> InstallResult {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, net::ArchiveCancelled>) {
          return install_result::Cancelled{};
        } else {
          return InstallResult(std::move(r));
        }
      },
      std::move(result));
}

}  // namespace

std::string folders_busy_text(const std::string& name, const FolderBusy& busy) {
  // When a repair holds the folders, the text names the repair instead of listing the busy
  // folders.
  const std::string folders = busy.repairing ? *busy.repairing : list_names(busy.folders);
  return message_text_with("addons-folders-busy", {{"name", name}, {"folders", folders}});
}

AddonsTask start_install(AddonsPage& page, AddonFolderLock& folders, const core::Entry& entry,
                         const core::Download& download, std::vector<std::string> remove_first,
                         std::span<const core::Source> sources, const net::HttpClient& client,
                         const std::optional<net::GitHubCredentials>& credentials,
                         const std::filesystem::path& client_folder, const core::AddonScan* scan, Toasts& toasts) {
  // The key comes from the same derivation that pick_download matches cards against.
  const std::string key = core::download_folder_key(entry.downloads);
  // An update or a reinstall takes the addon's old folders away, also those
  // the new download no longer has.
  if (scan && !entry.downloads.empty()) {
    for (const auto& folder : scan->folders) {
      if (folder.marker && marker_of_entry(*folder.marker, entry)) remove_first.push_back(folder.name);
    }
  }
  std::vector<std::string> held;
  for (const auto& f : download.folders) held.push_back(f.name);
  // A folder that is both in the download and already installed for this entry appears twice in
  // `held`.
  held.insert(held.end(), remove_first.begin(), remove_first.end());
  if (auto busy = hold_folders(folders, held)) {
    push_error_toast(toasts, folders_busy_text(entry.name, *busy));
    // On refusal nothing is added to page.installs and an empty task is returned.
    return {};
  }
  const core::Source* source = core::find_catalog_source(sources, download.source);
  // If the catalog doesn't list the source, its raw identifier is shown instead.
  const std::string source_name = source ? source->name : download.source;
  RunningInstall running;
  running.stage = InstallStage::Downloading{source_name, 0, std::nullopt};
  running.name = entry.name;
  running.held = std::move(held);
  TLOG_INFO(LOG, "Installing {} into {}", entry.name, core::path_text(client_folder));

  net::ArchiveDownload job;
  job.download = download;
  job.remove_first = std::move(remove_first);
  job.source_name = source_name;
  job.client = client_folder;
  job.main_client = client;
  job.credentials = credentials;
  // CancelInstall can stop the download through the page's copy of this flag.
  job.cancel = running.cancel;
  // insert_or_assign would overwrite an earlier entry for the key. pick_download's busy check
  // refuses a key that is already in installs.
  page.installs.insert_or_assign(key, std::move(running));
  return net::archive_download_task<AddonsMessage>(
      std::move(job),
      [key](InstallStage stage) -> AddonsMessage { return addons_msg::InstallProgress{key, std::move(stage)}; },
      [key](net::ArchiveDownloadResult result) -> AddonsMessage {
        return addons_msg::InstallDone{key, to_install_result(std::move(result))};
      });
}

}  // namespace tarnwick
