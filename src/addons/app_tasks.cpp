#include "src/addons/app_tasks.h"

#include <cstdlib>

#include "platform/log.h"
#include "src/app/jobs.h"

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
  for (const char* name : {"GH_TOKEN", "GITHUB_TOKEN"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      apply_github_access(app, github::Environment{name, value});
      return {};
    }
  }
  apply_github_access(app, github::Anonymous{});
  return {};
}

void apply_github_access(App& app, GitHubAccess access) {
  if (access == app.github) return;
  const char* how = std::visit(
      [](const auto& a) -> const char* {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, github::Environment>) return "with the token from the environment";
        if constexpr (std::is_same_v<T, github::Cli>) return "with the GitHub CLI's token";
        if constexpr (std::is_same_v<T, github::Asking>) return "asking the GitHub CLI";
        return "without a token";
      },
      access);
  TLOG_INFO("tarnwick", "Downloads from GitHub: {}", how);
  app.github = std::move(access);
}

void recognize_addons(App&) {}

}  // namespace tarnwick
