/*
 * Routes each message of the window's loop to its handler and returns the tasks to run next. Page
 * messages go to update_page; the rest are handled here by small handlers that change App in
 * place, and these often call update again with another message to reuse its handling. Answers
 * tied to a client folder (identity reads and addon scans) are dropped unless they match the
 * client still opening or open. Settings saves run through the shared SettingsSaver, and quitting
 * ends in exit_task.
 */
#include "src/app/update.h"

#include "src/transfer/handler.h"

#include <fmt/format.h>

#include "core/addons/sources.h"
#include "core/client_folder.h"
#include "core/error.h"
#include "platform/log.h"
#include "src/addons/app_tasks.h"
#include "src/addons/page.h"
#include "src/app/games.h"
#include "src/app/jobs.h"
#include "src/app/open.h"
#include "src/app/pages.h"
#include "src/app/per_client.h"
#include "src/app/quit.h"
#include "src/app/startup.h"
#include "src/i18n.h"
#include "src/recognize/handler.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick";

// An open task whose failure text comes back as ShowError.
AppTask show_failure(toolkit::Task<std::string> task) {
  // The text the task yields becomes a ShowError message, which update turns into an error toast.
  return std::move(task).map([](std::string text) -> Message { return msg::ShowError{std::move(text)}; });
}

AppTask on_settings(App& app, SettingsMessage message) {
  return std::visit(
      [&](auto&& m) -> AppTask {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, settings_msg::UseGitHubCli>) {
          TLOG_INFO(LOG, "{} the GitHub CLI's login", m.on ? "Using" : "Not using");
          app.config.github_cli = m.on;
          // Changing the CLI choice can change where the token comes from, so the token's source
          // is picked again alongside the save.
          return AppTask::batch_of(save_settings(app), choose_github_token(app));
        } else if constexpr (std::is_same_v<T, settings_msg::ShowOnDiscord>) {
          TLOG_INFO(LOG, "{} the game on Discord from the next one on", m.on ? "Showing" : "Not showing");
          app.config.discord = m.on;
          return save_settings(app);
        } else if constexpr (std::is_same_v<T, settings_msg::MinimizeOnStart>) {
          TLOG_INFO(LOG, "{} the window when a game starts", m.on ? "Minimizing" : "Keeping");
          app.config.minimize = m.on;
          return save_settings(app);
        } else if constexpr (std::is_same_v<T, settings_msg::Language>) {
          // No language clears the saved choice; the language is applied at once, before the save.
          app.config.language = m.language ? std::optional(m.language->to_string()) : std::nullopt;
          apply_language(m.language);
          return save_settings(app);
        } else {
          // The remaining settings message carries an address to open in the browser.
          TLOG_INFO(LOG, "Opening {}", m.address);
          return show_failure(open_in_browser(m.address));
        }
      },
      std::move(message));
}

AppTask on_select_tab(App& app, Tab tab) {
  // Picking the tab already shown does nothing, so the leave and enter steps never run for it.
  if (tab == app.tab) return {};
  AppTask leave;
  // The Leave is handled while app.tab still names Clients, before the switch.
  if (app.tab == Tab::Clients) leave = update(app, msg::Clients{clients_msg::Leave{}});
  app.tab = tab;
  AppTask enter;
  if (tab == Tab::Clients) {
    enter = lift<msg::Clients, Message>(show_clients_page(app.clients, selected_folder(app)));
  } else if (tab == Tab::Settings) {
    // Entering Settings picks the GitHub token's source afresh.
    enter = choose_github_token(app);
  }
  return AppTask::batch_of(std::move(leave), std::move(enter));
}

AppTask on_play(App& app) {
  // Does nothing while play_allowed refuses, for example while the game already runs.
  if (!play_allowed(app)) return {};
  return start_game(app);
}

AppTask on_focus(App& app, bool focused) {
  // Losing the focus only records it. Regaining it after a loss looks for running games and
  // relists the archives; a repeated focus message does nothing.
  if (!focused) {
    app.focused = false;
    return {};
  }
  if (app.focused) return {};
  app.focused = true;
  TLOG_TRACE(LOG, "The window got the focus back");
  auto games = look_for_running_games(app.games, open_folder(app));
  return AppTask::batch_of(std::move(games), relist_archives_on_focus(open_client_of(app), app.patches));
}

AppTask on_client_read(App& app, msg::ClientRead read) {
  const auto* opening = std::get_if<client_state::Opening>(&app.client);
  // A read for a folder other than the one still opening is stale, for instance after another
  // client was picked, and is dropped.
  if (!opening || compare_folders(opening->folder, read.folder) != 0) return {};
  if (!read.client) {
    push_error_toast(app.errors, message_text_with("window-not-opened", {{"path", core::path_text(read.folder)},
                                                                          {"error", read.client.error()}}));
    // After a failed read the client is Unusable with its folder kept, so selected_folder still
    // reports it.
    app.client = client_state::Unusable{std::move(read.folder)};
    return {};
  }
  const auto& id = *read.client;
  TLOG_INFO(LOG, "Opened {}: version {}, {}", core::path_text(read.folder), core::version_text(id.version),
            locale_phrase(id.locale, "no language folder"));
  app.client = make_open_client(std::move(*read.client), std::nullopt);
  // Once the client is open, the running games, the folder's facts, an addon scan and a patch
  // inspection all start together.
  auto games = look_for_running_games(app.games, read.folder);
  auto facts = lift<msg::Clients, Message>(read_client_folder(app.clients, read.folder));
  auto scan = start_addon_scan(app);
  return AppTask::batch_of(std::move(games), std::move(facts), std::move(scan), inspect_current_patches(app));
}

AppTask on_addons_scanned(App& app, msg::AddonsScanned scanned) {
  OpenClient* open = open_client_of(app);
  // A scan for a folder that is no longer the open client is dropped.
  if (!open || compare_folders(open->identity.folder, scanned.folder) != 0) return {};
  if (!scanned.scan) {
    push_error_toast(app.errors, message_text_with("window-client-not-read", {{"error", scanned.scan.error()}}));
    // A failed scan leaves any earlier scan slot in place but still clears addons.finished.
    app.addons.finished.clear();
    return {};
  }
  core::AddonScan& scan = *scanned.scan;
  TLOG_INFO(LOG, "Scanned {}: {} folder(s) in Interface/AddOns, {} addon(s) with saved settings",
            core::path_text(scanned.folder), scan.folders.size(), count_saved_settings_addons(scan));
  // The scan takes the archive order and complete flag from a finished inspection of the same
  // folder; without one, archives is null and complete is false.
  if (auto it = app.patches.entries.find(scanned.folder); it != app.patches.entries.end() && it->second.inspection) {
    scan.archives = it->second.inspection->order;
    scan.complete = it->second.inspection->complete;
  } else {
    scan.archives = nullptr;
    scan.complete = false;
  }
  open->scan = ScanSlot{std::move(scan)};
  app.addons.finished.clear();
  // Recognition runs again over the new scan, then the Clients page refreshes that folder.
  recognize_addons(app);
  return lift<msg::Clients, Message>(refresh_client(app.clients, scanned.folder, selected_folder(app)));
}

AppTask on_catalog(App& app, msg::CatalogFetched fetched) {
  app.fetching = false;
  std::visit(
      [&](auto&& outcome) {
        using T = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<T, index_fetch::Failed>) {
          // The wording depends on whether a catalog is already held: an empty catalog means no
          // fetch has succeeded yet.
          const char* id = app.catalog.entries.empty() ? "window-catalog-not-fetched" : "window-catalog-not-refreshed";
          push_error_toast(app.errors, message_text_with(id, {{"error", outcome.error}}));
        } else if constexpr (std::is_same_v<T, index_fetch::Unchanged>) {
          TLOG_INFO(LOG, "The catalog is unchanged");
        } else {
          TLOG_INFO(LOG, "Refreshed the catalog: {} addon(s)", outcome.record.entries.size());
          // The source choices from the settings are applied to the fresh entries before they
          // replace the catalog, and recognition then reruns against it.
          core::apply_source_choices(outcome.record.entries, app.config.sources);
          app.catalog = std::move(outcome.record);
          app.catalog_etag = std::move(outcome.etag);
          recognize_addons(app);
        }
      },
      std::move(fetched.outcome));
  return {};
}

AppTask on_mods(App& app, msg::ModsFetched fetched) {
  // The pending flag is cleared whatever the outcome.
  app.mods_fetching = false;
  return std::visit(
      [&](auto&& outcome) -> AppTask {
        using T = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<T, index_fetch::Failed>) {
          TLOG_WARN(LOG, "Could not fetch the list of mods: {}", outcome.error);
          // Shown on the Mods page only while no list is held.
          if (app.clients.mods.list.mods.empty()) app.clients.mods.fetch_error = std::move(outcome.error);
          return {};
        } else if constexpr (std::is_same_v<T, index_fetch::Unchanged>) {
          TLOG_INFO(LOG, "The list of mods is unchanged");
          return {};
        } else {
          TLOG_INFO(LOG, "Refreshed the list of mods: {} mod(s)", outcome.record.mods.size());
          app.mods_etag = std::move(outcome.etag);
          // The download state keeps its own copy of the list, and the record is then moved to the
          // Clients page.
          app.download.mods = outcome.record;
          return lift<msg::Clients, Message>(apply_mods_list(app.clients, std::move(outcome.record), open_folder(app)));
        }
      },
      std::move(fetched.outcome));
}

AppTask on_update(App& app, UpdateMessage message) {
  auto [task, outcome] = release_update(app.self_update, std::move(message), app.web_client, app.errors);
  AppTask lifted = lift<msg::Update, Message>(std::move(task));
  if (!outcome) return lifted;
  // Any outcome other than OpenWebPage is taken as RestartInto.
  if (std::holds_alternative<update_outcome::OpenWebPage>(*outcome)) {
    return AppTask::batch_of(std::move(lifted), update(app, msg::OpenWebsite{}));
  }
  const auto& restart = std::get<update_outcome::RestartInto>(*outcome);
  // A restart is refused with a toast while work is under way or a game started from the launcher
  // runs, and also when the replacement can't start; in every case the update's own tasks still
  // run.
  if (auto block = describe_update_block(app)) {
    push_error_toast(app.errors, std::move(*block));
    return lifted;
  }
  if (auto started = start_replacing_self(restart.file); !started) {
    push_error_toast(app.errors, message_text_with("update-not-applied", {{"error", started.error()}}));
    return lifted;
  }
  TLOG_INFO(LOG, "Restarting on the newer version");
  // A client download that did not finish is deleted before the exit.
  delete_undownloaded_client(app.download);
  return AppTask::batch_of(std::move(lifted), exit_task(app));
}

AppTask on_open_folder(App& app) {
  const auto folder = open_folder(app);
  if (!folder) return {};
  const fs::path addons = core::join_addons_folder(*folder);
  TLOG_INFO(LOG, "Opening {} in the file manager", core::path_text(addons));
  std::error_code ec;
  // create_directories does nothing when the folder exists; on a creation error the error is shown
  // in a toast and nothing is opened.
  fs::create_directories(addons, ec);
  if (ec) {
    push_error_toast(app.errors, message_text_with("window-not-opened",
                                                   {{"path", core::path_text(addons)}, {"error", ec.message()}}));
    return {};
  }
  return show_failure(open_with_program(addons));
}

AppTask on_escape(App& app) {
  // Escape closes things in this order: the quit prompt, a shown download, the setup form, the
  // recognition details, the import dialog, then any tab other than AddOns; on the AddOns tab it
  // sends Dismiss.
  if (app.quitting) return update(app, msg::KeepOpen{});
  if (app.download.download && !app.download.download->hidden) {
    return update(app, msg::Download{download_msg::Hide{}});
  }
  if (app.setup) return update(app, msg::Setup{setup_msg::Cancel{}});
  if (app.recognition.details_open) return update(app, msg::Recognize{recognize_msg::CloseDetails{}});
  if (is_import_dialog_shown(app.transfer)) {
    return update(app, msg::Transfer{transfer_msg::CancelImport{}});
  }
  if (app.tab != Tab::Addons) return update(app, msg::SelectTab{Tab::Addons});
  return update(app, msg::Addons{addons_msg::Dismiss{}});
}

AppTask on_quit_requested(App& app) {
  // With work under way, quitting only sets quitting and waits for QuitAnyway or KeepOpen.
  if (!activity_description(app).empty()) {
    app.quitting = true;
    return {};
  }
  delete_undownloaded_client(app.download);
  return exit_task(app);
}

AppTask on_quit_anyway(App& app) {
  // The activity list is built only when Info logging is enabled for this target.
  if (platform::log::enabled(platform::log::Level::Info, LOG)) {
    const auto lines = activity_description(app);
    TLOG_INFO(LOG, "Quitting with {} under way", fmt::join(lines, ", "));
  }
  delete_undownloaded_client(app.download);
  return exit_task(app);
}

}  // namespace

AppTask update(App& app, Message message) {
  return std::visit(
      [&](auto&& m) -> AppTask {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, msg::Setup> || std::is_same_v<T, msg::Recovery> ||
                      std::is_same_v<T, msg::Addons> || std::is_same_v<T, msg::Transfer> ||
                      std::is_same_v<T, msg::Clients> || std::is_same_v<T, msg::Download> ||
                      std::is_same_v<T, msg::Recognize> || std::is_same_v<T, msg::Game> ||
                      std::is_same_v<T, msg::Patches>) {
          // Each of these page messages is handed whole to update_page.
          return update_page(app, std::move(m));
        } else if constexpr (std::is_same_v<T, msg::Settings>) {
          return on_settings(app, std::move(m.message));
        } else if constexpr (std::is_same_v<T, msg::SelectTab>) {
          return on_select_tab(app, m.tab);
        } else if constexpr (std::is_same_v<T, msg::SelectClient>) {
          return select_client(app, std::move(m.folder));
        } else if constexpr (std::is_same_v<T, msg::GitHub>) {
          // The answer is stored together with the CLI choice and the client that leaves redirects
          // to its caller; nothing further runs.
          net::receive_github_answer(app.github, std::move(m.access), app.config.github_cli, app.redirect_free);
          return {};
        } else if constexpr (std::is_same_v<T, msg::Play>) {
          return on_play(app);
        } else if constexpr (std::is_same_v<T, msg::WindowFocused>) {
          return on_focus(app, m.focused);
        } else if constexpr (std::is_same_v<T, msg::ClientRead>) {
          return on_client_read(app, std::move(m));
        } else if constexpr (std::is_same_v<T, msg::AddonsScanned>) {
          return on_addons_scanned(app, std::move(m));
        } else if constexpr (std::is_same_v<T, msg::CatalogFetched>) {
          return on_catalog(app, std::move(m));
        } else if constexpr (std::is_same_v<T, msg::ModsFetched>) {
          return on_mods(app, std::move(m));
        } else if constexpr (std::is_same_v<T, msg::Update>) {
          return on_update(app, std::move(m.message));
        } else if constexpr (std::is_same_v<T, msg::OpenFolder>) {
          return on_open_folder(app);
        } else if constexpr (std::is_same_v<T, msg::Refresh>) {
          TLOG_INFO(LOG, "Refreshing on request");
          // F5 and the Refresh message rescan the addons, reinspect the patches and refetch the
          // catalogs together.
          auto scan = start_addon_scan(app);
          auto patches = inspect_current_patches(app);
          return AppTask::batch_of(std::move(scan), std::move(patches), refresh_catalogs(app));
        } else if constexpr (std::is_same_v<T, msg::OpenWebsite>) {
          TLOG_INFO(LOG, "Opening {} in the browser", WEBSITE);
          return show_failure(open_in_browser(WEBSITE));
        } else if constexpr (std::is_same_v<T, msg::ShowError>) {
          push_error_toast(app.errors, std::move(m.text));
          return {};
        } else if constexpr (std::is_same_v<T, msg::SettingsSaved>) {
          if (m.outcome) {
            TLOG_DEBUG(LOG, "Saved the settings");
          } else {
            push_error_toast(app.errors, message_text_with("window-not-saved", {{"error", m.outcome.error()}}));
          }
          return {};
        } else if constexpr (std::is_same_v<T, msg::DismissErrors>) {
          app.errors.clear();
          return {};
        } else if constexpr (std::is_same_v<T, msg::DismissNotice>) {
          app.notice.reset();
          return {};
        } else if constexpr (std::is_same_v<T, msg::Escape>) {
          return on_escape(app);
        } else if constexpr (std::is_same_v<T, msg::FocusSearch>) {
          // Control+F switches to AddOns through update first, so leaving the current tab runs its
          // usual steps, then focuses the search field.
          auto tab = update(app, msg::SelectTab{Tab::Addons});
          return AppTask::batch_of(std::move(tab), focus_input("addons-search"));
        } else if constexpr (std::is_same_v<T, msg::QuitRequested>) {
          return on_quit_requested(app);
        } else if constexpr (std::is_same_v<T, msg::QuitAnyway>) {
          return on_quit_anyway(app);
        } else {
          // The static_assert turns a new message kind that no branch handles into a compile error
          // here.
          static_assert(std::is_same_v<T, msg::KeepOpen>);
          app.quitting = false;
          return {};
        }
      },
      std::move(message));
}

std::string title(const App&) { return "Tarnwick"; }

AppTask save_settings(App& app) {
  TLOG_DEBUG(LOG, "Saving the settings to {}", core::path_text(app.settings_path));
  toolkit::TaskCore core;
  // The path and config are copied at this call, so this save writes the settings as they stand
  // now, even if App changes before the job runs.
  core.actions.emplace_back(toolkit::TaskCore::Run{
      [saver = app.saver, path = app.settings_path, config = app.config](toolkit::Runtime& rt,
                                                                          toolkit::Sender out) mutable {
        // The ticket is taken as the job starts, so that quitting waits only
        // for saves that really started; each save is over exactly once,
        // whether it wrote, failed, threw or never ran.
        const auto ticket = saver->begin();
        // Whichever of the job and its failure callback calls finish first wins; any later call
        // returns at once.
        auto over = std::make_shared<std::atomic<bool>>(false);
        auto finish = [saver, over, out](toolkit::Outcome<void> outcome) {
          if (over->exchange(true)) return;
          saver->end();
          out.send(toolkit::AnyMessage(Message(msg::SettingsSaved{std::move(outcome)})));
        };
        rt.spawn_blocking(
            rt.next_job_id(),
            [saver, ticket, path = std::move(path), config = std::move(config), finish]() {
              auto written = saver->write(ticket, path, config);
              // A write error is turned into its chain of texts for the SettingsSaved toast.
              finish(written ? toolkit::Outcome<void>{} : std::unexpected(error_chain_text(written.error())));
            },
            [finish](std::string text) { finish(std::unexpected(std::move(text))); });
      }});
  return AppTask(std::move(core));
}

bool play_allowed(const App& app) {
  const OpenClient* open = open_client_of(app);
  // Play needs an open client whose game isn't watched, whose mods aren't busy, whose download
  // isn't in its Putting phase and whose patches aren't running.
  if (!open) return false;
  const fs::path& folder = open->identity.folder;
  if (app.games.contains(folder)) return false;
  if (is_client_busy(app.clients.mods, folder)) return false;
  if (download_concerns(app.download, folder) && std::holds_alternative<phase::Putting>(app.download.download->phase)) {
    return false;
  }
  auto patches = app.patches.entries.find(folder);
  // A folder with no patches entry allows play.
  return patches == app.patches.entries.end() || !patches->second.running();
}

std::optional<std::string> describe_update_block(const App& app) {
  // Running work blocks first and is listed in the update-busy text; otherwise only a game started
  // from the launcher blocks, while a game found running outside it does not.
  const auto lines = activity_description(app);
  if (!lines.empty()) return message_text_with("update-busy", {{"list", fmt::format("{}", fmt::join(lines, ", "))}});
  for (const auto& [folder, run] : app.games) {
    if (run.running && run.from_launcher) return message_text("update-game-running");
  }
  return std::nullopt;
}

}  // namespace tarnwick
