/*
 * Applies each Addons page message to the page and returns a task to run and/or an outcome for the
 * caller, with `{}` meaning neither. A catalog install whose plan replaces other addons waits in
 * `pending_replace` until ConfirmReplace starts it. An addon action waits in `pending_action`
 * until ConfirmAction takes its folders from the `AddonFolderLock`; `action_done` releases them.
 * The folders of an install entry are released in `install_done`, and those of an external install
 * in `external_done`. The external-install dialog steps through Choosing, Reading, Read and
 * Installing, and each step's message is ignored unless the dialog is in the state before it.
 */
#include "src/addons/update.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/client_folder.h"
#include "core/error.h"
#include "platform/log.h"
#include "src/addons/filters.h"
#include "src/addons/jobs.h"
#include "src/addons/plan.h"
#include "src/addons/start_install.h"
#include "src/addons/texts.h"
#include "src/app/open.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::addons";

// Plain comma join for log lines, with no "and": {"Alpha", "Beta"} gives "Alpha, Beta" and an
// empty list gives "".
std::string joined(const std::vector<std::string>& names) { return fmt::format("{}", fmt::join(names, ", ")); }

// Everything the handler reads besides the page.
struct Inputs {
  AddonFolderLock& folders;
  const Catalog& catalog;
  const WebClientSlot& web_client;
  const std::optional<net::GitHubCredentials>& credentials;
  const std::optional<fs::path>& client;
  // Null until the client's folders are scanned; `install` then plans no replacement, and
  // `initial_choice` excludes no folder.
  const core::AddonScan* scan;
  bool game_running;
  Toasts& toasts;
  const std::shared_ptr<platform::FilePicker>& picker;
};

// Without a scan the plan stays empty and the install starts at once. A non-empty plan is not
// started here: it becomes the replace question that `confirm_replace` answers.
AddonsResult install(AddonsPage& page, const std::string& key, Inputs& in) {
  auto picked = pick_download(page, key, in.catalog.entries, in.web_client, in.client, in.toasts);
  if (!picked) return {};
  const core::Entry& entry = *picked->entry;
  InstallPlan plan;
  if (in.scan) plan = plan_install(entry, *picked->download, in.catalog.entries, *in.scan);
  if (plan.empty()) {
    return {start_install(page, in.folders, entry, *picked->download, {}, in.catalog.sources, picked->client,
                          in.credentials, picked->folder, in.scan, in.toasts),
            std::nullopt};
  }
  // Only one replace question is kept, so a second conflicting install is refused with a toast
  // rather than overwriting the first.
  if (page.pending_replace) {
    push_error_toast(in.toasts, message_text_with("addons-not-installed-waiting",
                                                  {{"name", entry.name}, {"pending", page.pending_replace->name}}));
    return {};
  }
  // Refuses the install when a running install is one of the addons the plan would replace.
  for (const auto& [other_key, running] : page.installs) {
    const bool replaced = std::ranges::any_of(plan, [&](const ReplacedAddon& r) { return r.name == running.name; });
    if (replaced) {
      push_error_toast(in.toasts,
                       message_text_with("addons-not-installed-busy", {{"name", entry.name}, {"other", running.name}}));
      return {};
    }
  }
  page.pending_replace = PendingReplace{key, entry.name, std::move(plan)};
  return {};
}

// The question is moved out and cleared first, so each return below either drops it or puts it
// back explicitly.
AddonsResult confirm_replace(AddonsPage& page, Inputs& in) {
  if (!page.pending_replace) return {};
  PendingReplace pending = std::move(*page.pending_replace);
  page.pending_replace.reset();
  // Those addons would stop loading: the dialog asks to uninstall them first.
  if (std::ranges::any_of(pending.plan, [](const ReplacedAddon& r) { return !r.required_by.empty(); })) {
    page.pending_replace = std::move(pending);
    return {};
  }
  // The download is picked again by key. If that fails, the question is dropped and a toast
  // explains it.
  auto picked = pick_download(page, pending.key, in.catalog.entries, in.web_client, in.client, in.toasts);
  if (!picked) {
    push_error_toast(in.toasts, message_text_with("addons-cant-install-now", {{"name", pending.name}}));
    return {};
  }
  TLOG_INFO(LOG, "{}", describe_replace(pending));
  // The replaced addons' folders go where the direct install at the top of `install` passes an
  // empty list.
  auto task = start_install(page, in.folders, *picked->entry, *picked->download, replaced_folders(pending.plan),
                            in.catalog.sources, picked->client, in.credentials, picked->folder, in.scan, in.toasts);
  // Refused while other work holds its folders: the question stays for a later answer.
  if (!page.installs.contains(pending.key)) page.pending_replace = std::move(pending);
  return {std::move(task), std::nullopt};
}

// The subject of the busy toast: the folder for a Repair and the `title` field for every other
// kind.
std::string action_name(const AddonAction& action) {
  return std::visit(
      [](const auto& a) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, addon_action::Repair>) {
          return a.folder;
        } else {
          return a.title;
        }
      },
      action);
}

// Takes the confirmed action out of the page. Without a client the action is simply dropped.
AddonsResult confirm_action(AddonsPage& page, Inputs& in) {
  if (!page.pending_action) return {};
  AddonAction action = std::move(*page.pending_action);
  page.pending_action.reset();
  if (!in.client) return {};
  if (in.game_running) {
    // An uninstall never deletes saved settings while the game runs, whatever the checkbox said.
    if (auto* uninstall = std::get_if<addon_action::Uninstall>(&action)) uninstall->delete_saved = false;
    // The running game keeps the saved settings open.
    if (std::holds_alternative<addon_action::Clean>(action)) {
      page.pending_action = std::move(action);
      return {};
    }
  }
  std::optional<FolderBusy> busy;
  // An Uninstall holds just its folders and a Repair holds every folder. Any other kind holds none
  // here. What was taken is recorded in `action_held` and `action_holds_all`, so `action_done`
  // releases exactly that.
  if (auto* uninstall = std::get_if<addon_action::Uninstall>(&action)) {
    busy = hold_folders(in.folders, uninstall->folders);
    if (!busy) page.action_held = uninstall->folders;
  } else if (auto* repair = std::get_if<addon_action::Repair>(&action)) {
    busy = hold_all_folders(in.folders, repair->folder);
    if (!busy) page.action_holds_all = true;
  }
  // Busy folders keep the question open, so the user can confirm again later.
  if (busy) {
    push_error_toast(in.toasts, folders_busy_text(action_name(action), *busy));
    page.pending_action = std::move(action);
    return {};
  }
  // Both texts are built before `action` is moved into the task. `running_action` makes `Ask`
  // ignored until ActionDone, which keeps one action at a time.
  std::string title = describe_addon_action_failure(action);
  std::string description = describe_addon_action(action);
  TLOG_INFO(LOG, "{}", description);
  page.running_action = std::move(description);
  return {run_addon_action_task(std::move(action), *in.client, std::move(title)), std::nullopt};
}

// A key missing from `installs` still reports, under a generic name, but releases no folders.
AddonsResult install_done(AddonsPage& page, addons_msg::InstallDone done, Inputs& in) {
  std::string name;
  if (auto it = page.installs.find(done.key); it != page.installs.end()) {
    name = std::move(it->second.name);
    release_folders(in.folders, it->second.held);
    page.installs.erase(it);
  } else {
    name = message_text("addons-an-addon");
  }
  // A cancelled install is neither marked finished nor rescanned.
  if (std::holds_alternative<install_result::Cancelled>(done.result)) {
    TLOG_INFO(LOG, "Stopped downloading {}", name);
    return {};
  }
  // A success carries the installed folder names and a failure carries the error text. Both mark
  // the key finished and ask for a rescan.
  if (auto* installed = std::get_if<std::vector<std::string>>(&done.result)) {
    TLOG_INFO(LOG, "Installed {}: {}", name, joined(*installed));
  } else {
    push_error_toast(in.toasts, message_text_with("addons-install-failed",
                                                  {{"name", name}, {"error", std::get<std::string>(done.result)}}));
  }
  page.finished.insert(std::move(done.key));
  return {{}, addons_outcome::Rescan{}};
}

void action_done(AddonsPage& page, addons_msg::ActionDone done, Inputs& in) {
  // Undoes all that `confirm_action` recorded, listed folders and the hold-all flag, before
  // reporting the result.
  page.running_action.reset();
  release_folders(in.folders, page.action_held);
  page.action_held.clear();
  if (page.action_holds_all) release_all_folders(in.folders);
  page.action_holds_all = false;
  if (done.error) {
    push_error_toast(in.toasts, std::move(*done.error));
  } else {
    TLOG_INFO(LOG, "Done");
  }
}

// The folders a picked archive or folder offers, less those installed from the catalog.
std::vector<std::string> initial_choice(const ExternalReadResult& result, const core::AddonScan* scan) {
  std::vector<std::string> chosen;
  const auto* found = std::get_if<external_read::Found>(&result);
  if (!found) return chosen;
  for (const auto& folder : found->folders) {
    const bool from_catalog = scan && std::ranges::any_of(scan->folders, [&](const core::InstalledFolder& f) {
                                return f.marker && core::equal_ignoring_ascii_case(f.name, folder.name);
                              });
    if (!from_catalog) chosen.push_back(folder.name);
  }
  return chosen;
}

AddonsResult install_external(AddonsPage& page, Inputs& in) {
  // Only a Read dialog with a Found result and at least one chosen folder can install.
  if (!in.client || !page.external) return {};
  auto* read = std::get_if<external_install::Read>(&*page.external);
  if (!read || !std::holds_alternative<external_read::Found>(read->result) || read->chosen.empty()) return {};
  // `hold_folders` returns the conflict when another job holds one of the folders. On success the
  // folders stay held until `external_done`.
  if (auto busy = hold_folders(in.folders, read->chosen)) {
    push_error_toast(in.toasts, folders_busy_text(core::path_text(read->path.filename()), *busy));
    return {};
  }
  TLOG_INFO(LOG, "Installing {} from {}", joined(read->chosen), core::path_text(read->path));
  // `read` points into `page.external`, and assigning Installing destroys that Read state, so the
  // path and choice are copied first.
  fs::path path = read->path;
  std::vector<std::string> chosen = read->chosen;
  page.external = external_install::Installing{path, chosen};
  return {install_external_task(*in.client, std::move(path), std::move(chosen)), std::nullopt};
}

AddonsResult external_done(AddonsPage& page, addons_msg::ExternalDone done, Inputs& in) {
  // Releases folders only from the Installing state, but closes the dialog in every state.
  if (page.external) {
    if (auto* installing = std::get_if<external_install::Installing>(&*page.external)) {
      release_folders(in.folders, installing->held);
    }
  }
  page.external.reset();
  if (done.result) {
    TLOG_INFO(LOG, "Installed {} from {}", joined(*done.result), core::path_text(done.path));
    return {{}, addons_outcome::Installed{std::move(*done.result), std::move(done.path)}};
  }
  push_error_toast(in.toasts, message_text_with("addons-install-from-failed",
                                                {{"path", core::path_text(done.path)}, {"error", done.result.error()}}));
  // The job may have moved some folders before it failed.
  return {{}, addons_outcome::Rescan{}};
}

template <class Variant, class T>
T* external_as(std::optional<Variant>& external) {
  return external ? std::get_if<T>(&*external) : nullptr;
}

}  // namespace

AddonsResult addons_update(AddonsPage& page, AddonFolderLock& folders, AddonsMessage message, const Catalog& catalog,
                           const WebClientSlot& web_client, const std::optional<net::GitHubCredentials>& credentials,
                           const std::optional<fs::path>& client, const core::AddonScan* scan, bool game_running,
                           Toasts& toasts, const std::shared_ptr<platform::FilePicker>& picker) {
  Inputs in{folders, catalog, web_client, credentials, client, scan, game_running, toasts, picker};
  // Every filter change also snaps the list back to the top.
  return std::visit(
      [&](auto&& m) -> AddonsResult {
        using T = std::decay_t<decltype(m)>;
        using namespace addons_msg;
        if constexpr (std::is_same_v<T, Search>) {
          page.search = std::move(m.text);
          return {snap_list_to_top(), std::nullopt};
        } else if constexpr (std::is_same_v<T, StatusPicked>) {
          page.status = m.status;
          return {snap_list_to_top(), std::nullopt};
        } else if constexpr (std::is_same_v<T, OriginPicked>) {
          page.origin = std::move(m.origin);
          return {snap_list_to_top(), std::nullopt};
        } else if constexpr (std::is_same_v<T, OrderPicked>) {
          page.order = m.order;
          return {snap_list_to_top(), std::nullopt};
        } else if constexpr (std::is_same_v<T, ClearFilters>) {
          page.search.clear();
          page.origin = core::AnySource{};
          page.status = StatusFilter::All;
          page.order = SortOrder::Name;
          return {snap_list_to_top(), std::nullopt};
        } else if constexpr (std::is_same_v<T, SourcePicked>) {
          return {{}, addons_outcome::SourceChosen{std::move(m.key), std::move(m.source)}};
        } else if constexpr (std::is_same_v<T, ShowCard>) {
          return {scroll_card_into_view(card_widget_id(m.key)), std::nullopt};
        } else if constexpr (std::is_same_v<T, RetryCatalog>) {
          TLOG_INFO(LOG, "Reloading the catalog on request");
          return {{}, addons_outcome::ReloadCatalog{}};
        } else if constexpr (std::is_same_v<T, Install>) {
          return install(page, m.key, in);
        } else if constexpr (std::is_same_v<T, CancelInstall>) {
          // Only a downloading install can be cancelled. The shared flag tells the job, and the
          // stage changes to Cancelling at once.
          auto it = page.installs.find(m.key);
          if (it != page.installs.end() && std::holds_alternative<InstallStage::Downloading>(it->second.stage.value)) {
            it->second.cancel->store(true);
            it->second.stage = InstallStage::Cancelling{};
          }
          return {};
        } else if constexpr (std::is_same_v<T, InstallProgress>) {
          auto it = page.installs.find(m.key);
          // Progress that arrives after Cancelling is dropped, so the Cancelling stage is not
          // overwritten.
          if (it != page.installs.end() && !std::holds_alternative<InstallStage::Cancelling>(it->second.stage.value)) {
            it->second.stage = std::move(m.stage);
          }
          return {};
        } else if constexpr (std::is_same_v<T, InstallDone>) {
          return install_done(page, std::move(m), in);
        } else if constexpr (std::is_same_v<T, Ask>) {
          // Ignored while an action runs, which keeps the dialog from replacing the running one.
          if (!page.running_action) page.pending_action = std::move(m.action);
          return {};
        } else if constexpr (std::is_same_v<T, AlsoDeleteSaved>) {
          if (page.pending_action) {
            if (auto* uninstall = std::get_if<addon_action::Uninstall>(&*page.pending_action)) {
              // Forced off while the game runs, matching what `confirm_action` enforces.
              uninstall->delete_saved = m.on && !game_running;
            }
          }
          return {};
        } else if constexpr (std::is_same_v<T, Dismiss>) {
          page.pending_action.reset();
          page.pending_replace.reset();
          // An Installing dialog stays open, because its held folders are released only through it
          // in `external_done`.
          if (!external_as<ExternalInstall, external_install::Installing>(page.external)) page.external.reset();
          return {};
        } else if constexpr (std::is_same_v<T, ConfirmAction>) {
          return confirm_action(page, in);
        } else if constexpr (std::is_same_v<T, ConfirmReplace>) {
          return confirm_replace(page, in);
        } else if constexpr (std::is_same_v<T, ActionDone>) {
          action_done(page, std::move(m), in);
          return {{}, addons_outcome::Rescan{}};
        } else if constexpr (std::is_same_v<T, OpenFolder>) {
          // Only an error text from opening the target comes back, as a ShowError toast.
          return {open_target_task(m.target).map([](std::string text) -> AddonsMessage {
                    return ShowError{std::move(text)};
                  }),
                  std::nullopt};
        } else if constexpr (std::is_same_v<T, ShowError>) {
          push_error_toast(toasts, std::move(m.text));
          return {};
        } else if constexpr (std::is_same_v<T, OpenExternal>) {
          // Opens the dialog only with a client and no dialog already shown.
          if (client && !page.external) page.external = external_install::Choosing{};
          return {};
        } else if constexpr (std::is_same_v<T, PickArchive> || std::is_same_v<T, PickFolder>) {
          if (!picker) return {};
          return {pick_archive_or_folder(picker, std::is_same_v<T, PickFolder> ? PickWhat::Folder : PickWhat::Archive),
                  std::nullopt};
        } else if constexpr (std::is_same_v<T, Picked>) {
          // A pick is taken while choosing or after a read, so picking again replaces an earlier
          // result. A cancelled picker gives no path and is ignored.
          const bool open = external_as<ExternalInstall, external_install::Choosing>(page.external) ||
                            external_as<ExternalInstall, external_install::Read>(page.external);
          if (!client || !m.path || !open) return {};
          TLOG_INFO(LOG, "Reading {} to install from it", core::path_text(*m.path));
          page.external = external_install::Reading{*m.path};
          return {read_picked_path_task(*client, std::move(*m.path)), std::nullopt};
        } else if constexpr (std::is_same_v<T, ExternalRead>) {
          auto* reading = external_as<ExternalInstall, external_install::Reading>(page.external);
          // A read result is dropped unless the dialog is still reading that same path, so a stale
          // read cannot overwrite a newer pick.
          if (!reading || reading->path != m.path) return {};
          auto chosen = initial_choice(m.result, scan);
          fs::path path = std::move(reading->path);
          page.external = external_install::Read{std::move(m.result), std::move(path), std::move(chosen)};
          return {};
        } else if constexpr (std::is_same_v<T, ToggleFolder>) {
          auto* read = external_as<ExternalInstall, external_install::Read>(page.external);
          if (!read) return {};
          // Erasing first keeps each name at most once; a name toggled on moves to the end.
          std::erase(read->chosen, m.name);
          if (m.chosen) read->chosen.push_back(std::move(m.name));
          return {};
        } else if constexpr (std::is_same_v<T, InstallExternal>) {
          return install_external(page, in);
        } else {
          // The compile fails here if a message kind is left without a branch.
          static_assert(std::is_same_v<T, ExternalDone>);
          return external_done(page, std::move(m), in);
        }
      },
      std::move(message));
}

}  // namespace tarnwick
