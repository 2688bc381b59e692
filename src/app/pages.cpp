/*
 * Handles each page's message for the whole application. Every update_page hands the message to
 * the page's own update with the parts of App it needs, lifts the returned task into Message, and
 * then acts on the optional outcome: it changes the settings, the open client or the notice and
 * adds the tasks that follow, such as a rescan, a download job or a settings save. Most changes to
 * Config add a save_settings task to the same batch.
 */
#include "src/app/pages.h"

#include <algorithm>

#include "core/addons/sources.h"
#include "core/error.h"
#include "platform/log.h"
#include "src/addons/app_tasks.h"
#include "src/addons/page.h"
#include "src/addons/update.h"
#include "src/app/games.h"
#include "src/app/jobs.h"
#include "src/app/per_client.h"
#include "src/app/quit.h"
#include "src/app/startup.h"
#include "src/app/update.h"
#include "src/i18n.h"
#include "src/recognize/handler.h"
#include "src/transfer/handler.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick";

// Folders are matched with compare_folders rather than ==, here and wherever a folder is looked up
// below.
bool listed(const Config& config, const fs::path& folder) {
  return std::any_of(config.installations.begin(), config.installations.end(),
                     [&](const fs::path& f) { return compare_folders(f, folder) == 0; });
}

// Null without an open client or before its addons have been scanned.
const core::AddonScan* open_scan(const App& app) {
  const OpenClient* open = open_client_of(app);
  return open && open->scan ? &open->scan->scan : nullptr;
}

// The last component is shown: "/a/b" gives "b", while "/a/b/" has an empty filename and is shown
// whole.
std::string last_component_text(const fs::path& from) {
  const auto name = from.filename();
  return core::path_text(name.empty() ? from : name);
}

// The job runs with the current settings and web client, and its messages come back as
// msg::Download.
AppTask start_job(App& app, DownloadJob job) {
  return lift<msg::Download, Message>(start_download_job(app.download, std::move(job), app.config, app.web_client));
}

// What a check reads of the client's last patch scan; none before one ends.
PatchesInput prepare_client_job(const PatchesState& patches, const fs::path& folder) {
  auto it = patches.entries.find(folder);
  if (it == patches.entries.end() || !it->second.inspection) return PatchesInput{};
  const auto& inspection = *it->second.inspection;
  auto findings = std::make_shared<report::PatchFindings>();
  findings->twins = inspection.twins;
  for (const auto& need : inspection.unmet) {
    using State = core::patches::SetAside::State;
    // Any set-aside state other than backed up or switched off is reported as never looked at.
    const auto state = need.state.state == State::BackedUp      ? report::SetAside::BackedUp
                       : need.state.state == State::SwitchedOff ? report::SetAside::SwitchedOff
                                                                : report::SetAside::NeverLooked;
    findings->unmet.push_back({need.archive, need.holder, state, need.kind});
  }
  for (const auto& [name, error] : inspection.unreadable) findings->unreadable.push_back({name, error});
  return PatchesInput{std::move(findings)};
}

}  // namespace

AppTask adopt_client(App& app, core::ClientIdentity client) {
  const fs::path folder = client.folder;
  // The listed check keeps a folder from being added twice; the Clients page rereads it only while
  // that page is shown.
  if (!listed(app.config, folder)) app.config.installations.push_back(folder);
  AppTask read;
  if (app.clients.shown) read = lift<msg::Clients, Message>(read_client_folder(app.clients, folder));
  // The selection, the open client (with no scan yet), the reset setup form and the cleared
  // recognition proposals are all set before the scan and patch tasks are built from app.
  app.config.selected = folder;
  app.client = make_open_client(std::move(client), std::nullopt);
  app.setup.reset();
  clear_recognition_proposals(app.recognition);
  auto scan = start_addon_scan(app);
  auto patches = inspect_current_patches(app);
  return AppTask::batch_of(std::move(read), std::move(scan), std::move(patches), save_settings(app));
}

// Removes every listing of the folder along with its launch and torrent settings. If it was
// selected, the first remaining client is selected, or none: forgetting the selected B from [A, B]
// selects A.
void forget_client(Config& config, const fs::path& folder) {
  std::erase_if(config.installations, [&](const fs::path& f) { return compare_folders(f, folder) == 0; });
  config.launch.erase(folder);
  config.torrents.erase(folder);
  if (config.selected && compare_folders(*config.selected, folder) == 0) {
    config.selected = config.installations.empty() ? std::nullopt : std::optional(config.installations.front());
  }
}

AppTask update_page(App& app, msg::Setup message) {
  // Setup messages that arrive with no setup form open are dropped.
  if (!app.setup) return {};
  // The form gets the current file picker before it updates.
  app.setup->picker = app.picker;
  auto [task, outcome] = setup_update(*app.setup, std::move(message.message));
  AppTask lifted = lift<msg::Setup, Message>(std::move(task));
  if (!outcome) return lifted;
  return std::visit(
      [&](auto&& o) -> AppTask {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, setup_outcome::AddClient>) {
          return AppTask::batch_of(std::move(lifted), adopt_client(app, std::move(o.client)));
        } else if constexpr (std::is_same_v<T, setup_outcome::Download>) {
          // Only one download job runs at a time: a second is refused with an error on the form,
          // which stays open.
          if (!may_start_download_job(app.download)) {
            app.setup->error = message_text("window-one-download");
            return std::move(lifted);
          }
          // With no client listed yet the form stays open while the download runs; otherwise it
          // closes.
          if (!app.config.installations.empty()) app.setup.reset();
          return AppTask::batch_of(std::move(lifted),
                                   start_job(app, download_job::New{std::move(o.folder), std::move(o.source)}));
        } else {
          // Any other outcome closes the form.
          app.setup.reset();
          return std::move(lifted);
        }
      },
      std::move(*outcome));
}

AppTask update_page(App& app, msg::Recovery message) {
  // Recovery messages are dropped once recovery has ended.
  if (!app.recovery) return {};
  auto [task, outcome] = recovery_update(*app.recovery, std::move(message.message), app.errors);
  AppTask lifted = lift<msg::Recovery, Message>(std::move(task));
  if (!outcome) return lifted;
  return std::visit(
      [&](auto&& o) -> AppTask {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, recovery_outcome::Adopt>) {
          app.recovery.reset();
          app.config = std::move(o.config);
          // The catalog's entries take the adopted source choices at once, and the start-up tasks
          // skipped at boot run now.
          core::apply_source_choices(app.catalog.entries, app.config.sources);
          return AppTask::batch_of(std::move(lifted), start_tasks_after_boot(app));
        } else if constexpr (std::is_same_v<T, recovery_outcome::StartAfresh>) {
          app.recovery.reset();
          // Starting afresh replaces the settings with defaults and saves them.
          app.config = Config{};
          core::apply_source_choices(app.catalog.entries, app.config.sources);
          auto save = save_settings(app);
          return AppTask::batch_of(std::move(lifted), std::move(save), start_tasks_after_boot(app));
        } else {
          // Any other outcome quits, and only the exit task is returned.
          return exit_task(app);
        }
      },
      std::move(*outcome));
}

AppTask update_page(App& app, msg::Addons message) {
  // The page gets the open client's folder and scan, whether its game runs, the catalog and the
  // addon credentials.
  const auto folder = open_folder(app);
  auto [task, outcome] = addons_update(app.addons, app.addon_folders, std::move(message.message), app.catalog,
                                       app.web_client, app.github.addon_credentials, folder, open_scan(app),
                                       is_selected_game_running(app), app.errors, app.picker);
  AppTask lifted = lift<msg::Addons, Message>(std::move(task));
  if (!outcome) return lifted;
  return std::visit(
      [&](auto&& o) -> AppTask {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, addons_outcome::Rescan>) {
          return AppTask::batch_of(std::move(lifted), start_addon_scan(app));
        } else if constexpr (std::is_same_v<T, addons_outcome::ReloadCatalog>) {
          return AppTask::batch_of(std::move(lifted), refresh_catalogs(app));
        } else if constexpr (std::is_same_v<T, addons_outcome::SourceChosen>) {
          // With no source the log names "the newest source" and the key's saved choice is erased.
          TLOG_INFO(LOG, "Installing {} from {} from now on", o.key, o.source.value_or("the newest source"));
          if (o.source) {
            app.config.sources[o.key] = *o.source;
          } else {
            app.config.sources.erase(o.key);
          }
          core::apply_source_choices(app.catalog.entries, app.config.sources);
          // A ShowCard message for the same key is queued with the save.
          auto card = AppTask::done(msg::Addons{addons_msg::ShowCard{o.key}});
          return AppTask::batch_of(std::move(lifted), save_settings(app), std::move(card));
        } else {
          std::string folders;
          // The installed folders join with ", ", so {"A", "B"} gives "A, B"; the notice names the
          // installed file by its last path component.
          for (const auto& f : o.folders) folders += (folders.empty() ? "" : ", ") + f;
          app.notice = message_text_with("window-installed", {{"folders", folders}, {"from", last_component_text(o.path)}});
          return AppTask::batch_of(std::move(lifted), start_addon_scan(app));
        }
      },
      std::move(*outcome));
}

AppTask update_page(App& app, msg::Transfer message) {
  // Transfer work gets the same view of the open client as the Addons page.
  const TransferContext context{app.catalog, open_folder(app), open_scan(app), is_selected_game_running(app),
                                app.picker};
  auto [task, outcome] = transfer_update(app.transfer, std::move(message.message), context, app.errors);
  AppTask lifted = lift<msg::Transfer, Message>(std::move(task));
  if (!outcome) return lifted;
  if (auto* exported = std::get_if<transfer_outcome::Exported>(&*outcome)) {
    // The counts go into the message as doubles.
    app.notice = message_text_with("window-exported", {{"addons", double(exported->addons)},
                                                        {"files", double(exported->files)},
                                                        {"path", core::path_text(exported->file)}});
    return lifted;
  }
  // Any outcome other than an export is a restore.
  auto& restored = std::get<transfer_outcome::Restored>(*outcome);
  // A restore with no addons to install gets the shorter notice; otherwise the notice also counts
  // the addons being installed.
  if (restored.entries.empty()) {
    app.notice = message_text_with("window-restored", {{"files", double(restored.files)}});
  } else {
    app.notice = message_text_with("window-restored-installing",
                                   {{"files", double(restored.files)}, {"addons", double(restored.entries.size())}});
  }
  // The install tasks come first, then the page's own task and a rescan.
  std::vector<AppTask> tasks = install_restored_entries(app, restored.entries);
  tasks.push_back(std::move(lifted));
  tasks.push_back(start_addon_scan(app));
  return AppTask::batch(std::move(tasks));
}

std::vector<AppTask> install_restored_entries(App& app, const std::vector<core::Entry>& entries) {
  std::vector<AppTask> tasks;
  for (const auto& entry : entries) {
    // Each restored entry is installed by sending an Install message, keyed by its download
    // folder, through the full update.
    tasks.push_back(update(app, msg::Addons{addons_msg::Install{core::download_folder_key(entry.downloads)}}));
  }
  return tasks;
}

AppTask update_page(App& app, msg::Clients message) {
  // While the Clients page is closed, only messages that passes_while_closed admits get through;
  // the rest are dropped.
  if (!app.clients.shown && !passes_while_closed(message.message)) return {};
  // Mod jobs download through the GitHub token as it stands now.
  app.clients.mods.download_access = app.github.mod_credentials;
  app.clients.picker = app.picker;
  const auto selected = selected_folder(app);
  const OpenClient* open = open_client_of(app);
  auto [task, outcome] =
      clients_update(app.clients, std::move(message.message), app.config, selected, open ? &open->identity : nullptr,
                     is_selected_game_running(app), app.web_client, app.errors);
  AppTask lifted = lift<msg::Clients, Message>(std::move(task));
  if (!outcome) return lifted;
  AppTask more = std::visit(
      [&](auto&& o) -> AppTask {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, clients_outcome::Selected>) {
          return select_client(app, std::move(o.folder));
        } else if constexpr (std::is_same_v<T, clients_outcome::AddClient>) {
          // Adding a client opens a setup form and focuses its path field.
          app.setup = new_setup_form(true);
          return focus_input("setup-path");
        } else if constexpr (std::is_same_v<T, clients_outcome::Check>) {
          // Both checks carry the findings of the client's last patch inspection, or empty ones
          // before any.
          auto patches = prepare_client_job(app.patches, o.folder);
          return start_job(app, download_job::Check{std::move(o.folder), std::move(patches)});
        } else if constexpr (std::is_same_v<T, clients_outcome::CheckAgainst>) {
          auto patches = prepare_client_job(app.patches, o.folder);
          return start_job(app, download_job::CheckAgainst{std::move(o.source), std::move(o.folder), std::move(patches)});
        } else if constexpr (std::is_same_v<T, clients_outcome::Languages>) {
          return start_job(app, download_job::Languages{std::move(o.folder), std::move(o.locales), o.locale});
        } else if constexpr (std::is_same_v<T, clients_outcome::AdoptTorrent>) {
          // A torrent for a folder that is no longer listed is dropped.
          if (!listed(app.config, o.folder)) return {};
          app.config.torrents[o.folder] = std::move(o.torrent);
          return save_settings(app);
        } else if constexpr (std::is_same_v<T, clients_outcome::Forget>) {
          // Forgetting acts on the selected client only; without one nothing happens.
          if (!selected) return {};
          const fs::path folder = *selected;
          TLOG_INFO(LOG, "Forgetting the client at {}", core::path_text(folder));
          // The client's download is stopped before its settings are forgotten; then the client is
          // closed and its recognition proposals and patch state are dropped.
          auto stop = lift<msg::Download, Message>(stop_download_for_client(app.download, folder));
          forget_client(app.config, folder);
          app.client = client_state::None{};
          clear_recognition_proposals(app.recognition);
          auto drop = lift<msg::Patches, Message>(forget_client_patches(app.patches, folder));
          (void)sync_patch_state(app);
          AppTask next;
          // If a client remains, it is read and opened; with none left the Clients page resets and
          // a setup form opens with its path focused.
          if (app.config.selected) {
            auto read = lift<msg::Clients, Message>(read_client_folder(app.clients, *app.config.selected));
            next = AppTask::batch_of(std::move(read), open_client(app, *app.config.selected));
          } else {
            reset_clients_page(app.clients);
            app.setup = new_setup_form(false);
            next = focus_input("setup-path");
          }
          return AppTask::batch_of(std::move(stop), std::move(drop), std::move(next), save_settings(app));
        } else if constexpr (std::is_same_v<T, clients_outcome::IdentityChanged>) {
          OpenClient* open = open_client_of(app);
          // An identity change for a client other than the open one is ignored.
          if (!open || compare_folders(open->identity.folder, o.client.folder) != 0) return {};
          TLOG_INFO(LOG, "{} plays in {} from now on", core::path_text(o.client.folder),
                    locale_code_text(o.client.locale));
          open->identity = std::move(o.client);
          // A new identity, such as another locale, calls for a new patch inspection.
          return inspect_current_patches(app);
        } else if constexpr (std::is_same_v<T, clients_outcome::LaunchChanged>) {
          if (!o.changed) return {};
          TLOG_INFO(LOG, "The launch settings changed");
          return save_settings(app);
        } else {
          // The remaining outcome re-inspects patches only when it concerns the selected client.
          if (!selected || compare_folders(*selected, o.folder) != 0) return {};
          return inspect_current_patches(app);
        }
      },
      std::move(*outcome));
  return AppTask::batch_of(std::move(lifted), std::move(more));
}

AppTask update_page(App& app, msg::Download message) {
  // Whether the game runs is asked for the current download's client; with no download or no
  // client it counts as not running.
  bool game_runs = false;
  if (app.download.download && app.download.download->client) {
    game_runs = app.games.contains(*app.download.download->client);
  }
  auto [task, outcome] =
      download_update(app.download, std::move(message.message), app.config, app.web_client, game_runs, app.errors);
  AppTask lifted = lift<msg::Download, Message>(std::move(task));
  if (!outcome) return lifted;
  AppTask more = std::visit(
      [&](auto&& o) -> AppTask {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, download_outcome::RecordDownload>) {
          // The unfinished record for the info hash is removed before the finished one is added.
          forget_unfinished_download(app.config, o.torrent.info_hash);
          app.config.downloads.push_back(std::move(o.torrent));
          return save_settings(app);
        } else if constexpr (std::is_same_v<T, download_outcome::ClientDownloaded>) {
          forget_unfinished_download(app.config, o.torrent.info_hash);
          // A finished client download records the client's torrent and notice, then adopts the
          // client, which also saves the settings.
          app.config.torrents[o.client.folder] = std::move(o.torrent);
          app.notice = std::move(o.notice);
          return adopt_client(app, std::move(o.client));
        } else if constexpr (std::is_same_v<T, download_outcome::ClientTorrentFound>) {
          // Outcomes for a folder forgotten in the meantime are dropped.
          if (!listed(app.config, o.folder)) return {};
          app.config.torrents[o.folder] = std::move(o.torrent);
          return save_settings(app);
        } else if constexpr (std::is_same_v<T, download_outcome::Repaired>) {
          if (!listed(app.config, o.folder)) return {};
          app.notice = std::move(o.notice);
          // A repair reports the changed files and saves the settings in one batch.
          auto changed = client_files_changed(app, o.folder);
          return AppTask::batch_of(std::move(changed), save_settings(app));
        } else if constexpr (std::is_same_v<T, download_outcome::LanguageDownloaded>) {
          if (!listed(app.config, o.folder)) return {};
          app.notice = std::move(o.notice);
          // The language is marked on the mods state before the client's files are treated as
          // changed.
          mark_language_came(app.clients.mods, o.folder);
          return client_files_changed(app, o.folder);
        } else if constexpr (std::is_same_v<T, download_outcome::LanguageDeleted>) {
          if (!listed(app.config, o.folder)) return {};
          return client_files_changed(app, o.folder);
        } else if constexpr (std::is_same_v<T, download_outcome::Discarded>) {
          // A discarded download's unfinished record is removed and the settings saved.
          forget_unfinished_download(app.config, o.info_hash);
          return save_settings(app);
        } else {
          // The read before the torrent check is a mods check of the client too.
          return update(app, msg::Clients{clients_msg::Mods{mods_msg::Statuses{std::move(o.mods), o.folder}}});
        }
      },
      std::move(*outcome));
  return AppTask::batch_of(std::move(lifted), std::move(more));
}

AppTask update_page(App& app, msg::Recognize message) {
  const OpenClient* open = open_client_of(app);
  // recognized holds the number of addons recognized, or nothing; a count sets the notice and
  // starts a rescan.
  auto [task, recognized] = recognize_update(app.recognition, std::move(message.message), open ? &open->identity : nullptr,
                                             app.addon_folders, app.errors);
  AppTask lifted = lift<msg::Recognize, Message>(std::move(task));
  if (!recognized) return lifted;
  app.notice = message_text_with("window-recognized", {{"count", double(*recognized)}});
  return AppTask::batch_of(std::move(lifted), start_addon_scan(app));
}

AppTask update_page(App& app, msg::Game message) {
  // Game messages go straight to the watch, with no page outcome to act on.
  return watch_game(app, std::move(message.message));
}

AppTask update_page(App& app, msg::Patches message) {
  AppTask lifted = lift<msg::Patches, Message>(patches_update(app.patches, std::move(message.message), app.errors));
  // Every patches message is followed by sync_patch_state in the same batch.
  return AppTask::batch_of(std::move(lifted), sync_patch_state(app));
}

}  // namespace tarnwick
