/*
 * Keeps each client's state in line with its folder on disk. A facts read runs on the blocking
 * pool and comes back as a Read message tagged with a per-folder serial. Refreshing marks a folder
 * stale so that its next read goes ahead, and a change to the selected client's files also rescans
 * its addons and patches. sync_patch_state copies the running patch inspections into the Clients
 * and Mods pages and into the open client's scan. The remaining helpers stop a forgotten client's
 * download, build open clients and format locales.
 */
#include "src/app/per_client.h"

#include <atomic>

#include "core/clients/facts.h"
#include "core/error.h"
#include "platform/log.h"
#include "src/addons/app_tasks.h"
#include "src/app/jobs.h"
#include "src/mods/handler.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {
bool same_folder(const fs::path& a, const fs::path& b) { return compare_folders(a, b) == 0; }
core::Locale locale_or_enus(const std::optional<core::Locale>& l) { return l.value_or(core::Locale::enUS); }
}  // namespace

// A folder already in the map is read again only when it is marked stale. The mark is taken off
// here, so a second call before the read finishes returns an empty task. A folder not yet in the
// map is always read.
toolkit::Task<ClientsMessage> read_client_folder(ClientsPage& clients, const fs::path& folder) {
  if (clients.clients.contains(folder)) {
    auto stale = clients.stale_clients.find(folder);
    if (stale == clients.stale_clients.end()) return {};
    clients.stale_clients.erase(stale);
  }
  clients.clients.insert_or_assign(folder, client_entry::Reading{});
  TLOG_INFO("tarnwick::clients", "Reading what {} holds", core::path_text(folder));
  // operator[] starts an unseen folder at 0, so its first read carries serial 1 and each later
  // read carries one more.
  const std::uint64_t serial = ++clients.reads[folder];
  return run_blocking<ClientsMessage>([folder] { return core::read_client_facts(folder); },
                                      [folder, serial](toolkit::Outcome<core::ClientFacts> facts) -> ClientsMessage {
                                        return clients_msg::Read{folder, serial, std::move(facts)};
                                      });
}

toolkit::Task<ClientsMessage> refresh_client(ClientsPage& clients, const fs::path& folder,
                                             const std::optional<fs::path>& selected) {
  // The stale mark is set even when no read starts now, so the next read_client_folder of this
  // folder goes ahead instead of keeping the old facts.
  clients.stale_clients.insert(folder);
  toolkit::Task<ClientsMessage> read;
  // Without a selection, with the page hidden or with another folder selected, read stays empty
  // and the batch runs only the mods check.
  if (selected && clients.shown && same_folder(*selected, folder)) read = read_client_folder(clients, folder);
  auto mods = lift<clients_msg::Mods, ClientsMessage>(start_mods_check(clients.mods, folder));
  return toolkit::Task<ClientsMessage>::batch_of(std::move(read), std::move(mods));
}

toolkit::Task<ClientsMessage> show_clients_page(ClientsPage& clients, const std::optional<fs::path>& selected) {
  clients.shown = true;
  clients.removing = false;
  clients.source_edit.reset();
  // With no selection nothing is read, but the page is still marked shown and its removal and
  // source edit are cleared.
  if (!selected) return {};
  return read_client_folder(clients, *selected);
}

void reset_clients_page(ClientsPage& clients) {
  clients.shown = false;
  clients.removing = false;
  clients.source_edit.reset();
}

AppTask client_files_changed(App& app, const fs::path& folder) {
  const auto selected = selected_folder(app);
  std::vector<AppTask> tasks;
  tasks.push_back(lift<msg::Clients, Message>(refresh_client(app.clients, folder, selected)));
  // Every changed folder is refreshed, but only the selected one also gets an addon scan and a
  // patch inspection.
  if (selected && same_folder(*selected, folder)) {
    tasks.push_back(start_addon_scan(app));
    tasks.push_back(inspect_current_patches(app));
  }
  return AppTask::batch(std::move(tasks));
}

AppTask sync_patch_state(App& app) {
  auto& mods = app.clients.mods;
  // Both sets are rebuilt from scratch on each call from the running patch entries, so a folder
  // whose inspection ended drops out of them.
  app.clients.inspecting.clear();
  mods.patch_looks.clear();
  for (const auto& [folder, entry] : app.patches.entries) {
    if (!entry.running()) continue;
    app.clients.inspecting.insert(folder);
    mods.patch_looks.insert(folder);
  }
  OpenClient* open = open_client_of(app);
  // With no open client only those two sets change.
  if (!open) return {};
  const fs::path& folder = open->identity.folder;
  std::shared_ptr<const PatchInspection> report;
  // A patch entry's locale wins; without an entry the client's own locale is used, or enUS when it
  // has none.
  core::Locale locale = locale_or_enus(open->identity.locale);
  if (auto it = app.patches.entries.find(folder); it != app.patches.entries.end()) {
    report = it->second.inspection;
    locale = it->second.locale;
  }
  if (open->scan) {
    // Without a report the scan has no archive order and counts as incomplete.
    open->scan->scan.archives = report ? report->order : nullptr;
    open->scan->scan.complete = report ? report->complete : false;
  }
  // The Mods page keeps the open client's inspection only.
  std::erase_if(mods.inspections, [&](const auto& e) { return !same_folder(e.first, folder); });
  auto held = mods.inspections.find(folder);
  if (!report) {
    if (held != mods.inspections.end()) mods.inspections.erase(held);
    return {};
  }
  // The reports are compared by pointer, so the same report object already held starts no new
  // look.
  if (held != mods.inspections.end() && held->second.inspection == report) return {};
  mods.inspections.insert_or_assign(folder, ClientInspection{report, locale});
  auto look = lift<clients_msg::Mods, ClientsMessage>(start_mod_patch_look(mods, folder));
  return lift<msg::Clients, Message>(std::move(look));
}

AppTask inspect_current_patches(App& app) {
  const OpenClient* open = open_client_of(app);
  if (!open) return {};
  // ensure_patch_inspection decides whether an inspection starts, and the sync runs in the same
  // batch without waiting for it.
  auto inspect = lift<msg::Patches, Message>(
      ensure_patch_inspection(app.patches, open->identity.folder, locale_or_enus(open->identity.locale)));
  return AppTask::batch_of(std::move(inspect), sync_patch_state(app));
}

AppTask relist_archives_on_focus(const OpenClient* client, const PatchesState& patches) {
  if (!client) return {};
  auto it = patches.entries.find(client->identity.folder);
  // A running patch entry for this folder means no new archive listing is started.
  if (it != patches.entries.end() && it->second.running()) return {};
  return lift<msg::Patches, Message>(start_archive_listing(client->identity.folder, locale_or_enus(client->identity.locale)));
}

toolkit::Task<DownloadMessage> stop_download_for_client(DownloadState& download, const fs::path& folder) {
  if (!download_concerns(download, folder)) return {};
  auto& record = *download.download;
  // A comparison is stopped through its shared stop flag and marked stopping, and no task is
  // returned.
  if (auto* comparing = std::get_if<phase::Comparing>(&record.phase)) {
    comparing->stop->store(true);
    record.stopping = true;
    return {};
  }
  if (auto* languages = std::get_if<phase::Languages>(&record.phase)) {
    // While languages are being deleted the record is only marked stopping; otherwise the download
    // is stopped at once.
    if (languages->deleting) {
      record.stopping = true;
      return {};
    }
    return stop_download(download);
  }
  // The listed phases are only marked stopping, and every other phase goes through stop_download.
  switch (phase_index(record.phase)) {
    case 1:   // Connecting
    case 3:   // ReadingExe
    case 6:   // CheckingMods
    case 11:  // Readying
    case 13:  // Putting
      record.stopping = true;
      return {};
    default:
      return stop_download(download);
  }
}

bool download_concerns(const DownloadState& download, const fs::path& folder) {
  // True only when there is a download, it names a client, and that client is the same folder by
  // compare_folders.
  return download.download && download.download->client && same_folder(*download.download->client, folder);
}

std::optional<bool> selected_game_run(const App& app) {
  const auto folder = selected_folder(app);
  if (!folder) return std::nullopt;
  auto it = app.games.find(*folder);
  if (it == app.games.end()) return std::nullopt;
  return it->second.from_launcher;
}

OpenClient make_open_client(core::ClientIdentity identity, std::optional<ScanSlot> scan) {
  // The counter is shared by every call and starts at 0, so the first icon gets id 1 and each
  // later icon a new id. A client without an icon gets no image.
  static std::atomic<std::uint64_t> images{0};
  OpenClient open;
  if (identity.icon) {
    // The image is built before identity is moved below, because the move would leave the icon
    // unusable.
    open.image = ClientImage{++images, std::make_shared<const core::ClientIcon>(*identity.icon)};
  }
  open.identity = std::move(identity);
  open.scan = std::move(scan);
  return open;
}

void forget_unfinished_download(Config& config, const std::string& info_hash) {
  // Every entry with an equal hash goes, so duplicates are removed too.
  std::erase_if(config.downloads, [&](const ClientTorrent& t) { return t.info_hash == info_hash; });
}

std::string locale_code_text(const std::optional<core::Locale>& locale) {
  return locale ? std::string(core::locale_code(*locale)) : std::string("no language");
}

std::string locale_phrase(const std::optional<core::Locale>& locale, const std::string& fallback) {
  return locale ? fmt::format("language {}", core::locale_code(*locale)) : fallback;
}

std::size_t count_saved_settings_addons(const core::AddonScan& scan) { return scan.saved.size(); }

}  // namespace tarnwick
