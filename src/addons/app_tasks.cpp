/*
 * Builds the tasks the update function returns to start background work: a scan of the open
 * client's addons, fresh fetches of the catalog index and the mods list, and the choice of where
 * the GitHub token comes from. Each function returns an empty task when nothing should start.
 * refresh_catalogs sets app.fetching, app.mods_fetching and app.last_fetch before it returns, so a
 * call made while those are set starts nothing again.
 */
#include "src/addons/app_tasks.h"

#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/net/tasks.h"
#include "src/catalog/tasks.h"

namespace tarnwick {

AppTask start_addon_scan(const App& app) {
  const auto folder = open_folder(app);
  // Without an open folder there is nothing to scan, and the empty task starts no work.
  if (!folder) return {};
  // The folder is copied into both lambdas because the blocking job and its answer run after this
  // call has returned; the answer carries it so that AddonsScanned names the folder that was
  // scanned.
  return run_blocking<Message>([folder = *folder] { return core::scan_addons(folder); },
                               [folder = *folder](toolkit::Outcome<core::AddonScan> scan) -> Message {
                                 return msg::AddonsScanned{folder, std::move(scan)};
                               });
}

AppTask refresh_catalogs(App& app) {
  if (app.fetching) return {};
  const auto now = app.clock();
  // Example: a refresh requested 4 s after the last one started is only logged, because
  // catalog_refresh_pause is 10 s.
  if (app.last_fetch && now - *app.last_fetch < catalog_refresh_pause) {
    TLOG_DEBUG("tarnwick", "The catalog was fetched {} ago: not again yet", duration_text(now - *app.last_fetch));
    return {};
  }
  auto addons = catalog::locate_addons_index();
  auto mods = catalog::locate_mods_list();
  TLOG_INFO("tarnwick", "Checking whether the catalog changed at {}, and the list of mods at {}",
            catalog::location_text(addons), catalog::location_text(mods));
  // Both are set before any fetch starts, so a refresh asked for while these fetches run stops at
  // the checks above.
  app.fetching = true;
  app.last_fetch = now;
  const auto& client = app.web_client;
  // An empty cache_folder setting falls back to the catalog's default index cache folder.
  const auto folder = app.cache_folder.empty() ? catalog::index_cache_folder() : app.cache_folder;
  // Only the default addresses are cached and asked for with their tags.
  const auto request = [&](catalog::IndexLocation location, std::string_view name,
                           const std::optional<std::string>& etag) {
    // For any other location the request is sent without an etag and without a folder to cache
    // into.
    const bool cached = catalog::is_default_location(location, name);
    return catalog::IndexRequest{client, std::move(location), cached ? etag : std::nullopt,
                                 cached ? std::optional(folder) : std::nullopt, std::string(name)};
  };
  auto catalog_task = fetch_addons_index(request(std::move(addons), catalog::addons_index_name, app.catalog_etag));
  // One fetch per index at a time, so that two writes of mods.json.partial never meet.
  AppTask mods_task;
  // While an earlier mods-list fetch still runs, only the catalog is fetched; mods_task stays
  // empty and batch_of receives it that way.
  if (app.mods_fetching) {
    TLOG_DEBUG("tarnwick", "The list of mods is still being fetched: not again yet");
  } else {
    app.mods_fetching = true;
    mods_task = fetch_mods_list(request(std::move(mods), catalog::mods_list_name, app.mods_etag));
  }
  return AppTask::batch_of(std::move(catalog_task), std::move(mods_task));
}

AppTask choose_github_token(App& app) {
  // A false return means the token source was settled without a job; otherwise the GitHub CLI job
  // runs and its GitHubAccess comes back wrapped in msg::GitHub.
  if (!net::choose_github_token(app.github, app.config.github_cli, app.redirect_free)) return {};
  return net::gh_auth_token_task<Message>([](net::GitHubAccess access) -> Message { return msg::GitHub{std::move(access)}; });
}

}  // namespace tarnwick
