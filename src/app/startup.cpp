/*
 * Builds the tasks that open a client. The boot batch picks a folder from the settings.
 * open_client marks that folder as Opening and identifies it on the blocking pool, and the answer
 * comes back as a ClientRead message that carries the folder. select_client adds a settings save
 * to this and, while the Clients page is shown, a read of the folder.
 */
#include "src/app/startup.h"

#include <algorithm>

#include "core/error.h"
#include "platform/log.h"
#include "src/addons/app_tasks.h"
#include "src/app/jobs.h"
#include "src/app/per_client.h"
#include "src/app/update.h"

namespace tarnwick {

namespace fs = std::filesystem;

AppTask start_tasks_after_boot(App& app) {
  std::optional<fs::path> chosen;
  const auto& listed = app.config.installations;
  // The selected folder is used only while compare_folders still finds it among the listed
  // installations; a selection that is no longer listed falls back to the first listed folder.
  if (app.config.selected &&
      std::any_of(listed.begin(), listed.end(), [&](const fs::path& f) { return compare_folders(f, *app.config.selected) == 0; })) {
    chosen = *app.config.selected;
  } else if (!listed.empty()) {
    chosen = listed.front();
  }
  AppTask client;
  if (chosen) {
    client = open_client(app, *chosen);
  } else {
    TLOG_INFO("tarnwick", "No client yet: asking for one");
    app.setup = new_setup_form(false);
    client = focus_input("setup-path");
  }
  auto catalogs = refresh_catalogs(app);
  auto newer = lift<msg::Update, Message>(check_for_newer_version(app.web_client));
  auto token = choose_github_token(app);
  return AppTask::batch_of(std::move(catalogs), std::move(client), std::move(newer), std::move(token));
}

AppTask open_client(App& app, fs::path folder) {
  TLOG_INFO("tarnwick", "Opening the client at {}", core::path_text(folder));
  app.client = client_state::Opening{folder};
  clear_recognition_proposals(app.recognition);
  return run_blocking<Message>([folder] { return core::identify_client(folder); },
                               [folder](toolkit::Outcome<core::ClientIdentity> client) -> Message {
                                 return msg::ClientRead{folder, std::move(client)};
                               });
}

AppTask select_client(App& app, fs::path folder) {
  // The folder is stored in the config before save_settings copies it, so the saved copy holds the
  // new selection.
  app.config.selected = folder;
  AppTask read;
  if (app.clients.shown) read = lift<msg::Clients, Message>(read_client_folder(app.clients, folder));
  auto open = open_client(app, std::move(folder));
  return AppTask::batch_of(std::move(read), std::move(open), save_settings(app));
}

AppTask focus_input(const std::string& id) { return AppTask(toolkit::widget::focus(toolkit::widget::Id(id))); }

}  // namespace tarnwick
