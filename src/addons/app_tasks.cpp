#include "src/addons/app_tasks.h"

#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/net/tasks.h"

namespace tarnwick {

AppTask start_addon_scan(const App& app) {
  const auto folder = open_folder(app);
  if (!folder) return {};
  return run_blocking<Message>([folder = *folder] { return core::scan_addons(folder); },
                               [folder = *folder](toolkit::Outcome<core::AddonScan> scan) -> Message {
                                 return msg::AddonsScanned{folder, std::move(scan)};
                               });
}

AppTask refresh_catalogs(App&) { return {}; }

AppTask choose_github_token(App& app) {
  if (!net::choose_github_token(app.github, app.config.github_cli, app.redirect_free)) return {};
  return net::gh_auth_token_task<Message>([](net::GitHubAccess access) -> Message { return msg::GitHub{std::move(access)}; });
}

void recognize_addons(App&) {}

}  // namespace tarnwick
