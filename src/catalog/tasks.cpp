// The index fetches as tasks, and the cached indexes shown at start.
#include "src/catalog/tasks.h"

#include <fmt/format.h>

#include "core/addons/sources.h"
#include "core/catalog.h"
#include "platform/log.h"
#include "src/catalog/mods_list.h"

namespace tarnwick {

namespace {

// Runs the blocking fetch on the blocking pool and turns its outcome into a message. If the job
// itself fails, its error text is wrapped as a Failed fetch, so the handler always receives one
// IndexFetch.
template <class T, class Wrap, class Reader>
AppTask fetch_task(catalog::IndexRequest request, Reader reader, Wrap wrap) {
  // The request is moved into the job, so the task owns its copy while it runs.
  return AppTask::blocking([request = std::move(request), reader] { return catalog::fetch_index(request, reader); },
                           [wrap](toolkit::Outcome<IndexFetch<T>> outcome) -> Message {
                             if (outcome) return wrap(std::move(*outcome));
                             return wrap(IndexFetch<T>(index_fetch::Failed{std::move(outcome.error())}));
                           });
}

}  // namespace

AppTask fetch_addons_index(catalog::IndexRequest request) {
  return fetch_task<Catalog>(std::move(request), &core::read_catalog,
                             [](IndexFetch<Catalog> fetch) { return msg::CatalogFetched{std::move(fetch)}; });
}

AppTask fetch_mods_list(catalog::IndexRequest request) {
  return fetch_task<Mods>(std::move(request), &read_mods_list,
                          [](IndexFetch<Mods> fetch) { return msg::ModsFetched{std::move(fetch)}; });
}

void show_cached_indexes(App& app) {
  if (catalog::is_default_location(catalog::locate_addons_index(), catalog::addons_index_name)) {
    if (auto cached = catalog::load_cached_index(app.cache_folder, catalog::addons_index_name, &core::read_catalog)) {
      app.catalog = std::move(cached->record);
      app.catalog_etag = std::move(cached->etag);
    }
  }
  // The source picks are applied even when no cached catalog was read, so they also hold for the
  // catalog the state already has.
  core::apply_source_choices(app.catalog.entries, app.config.sources);
  if (app.catalog.entries.empty()) {
    TLOG_INFO("tarnwick", "No catalog fetched yet");
  } else {
    TLOG_INFO("tarnwick", "Showing the catalog fetched last time: {} addon(s)", app.catalog.entries.size());
  }
  // The list starts empty, so a missing or unreadable cached list still replaces the clients
  // page's mods state.
  Mods mods;
  if (catalog::is_default_location(catalog::locate_mods_list(), catalog::mods_list_name)) {
    if (auto cached = catalog::load_cached_index(app.cache_folder, catalog::mods_list_name, &read_mods_list)) {
      mods = std::move(cached->record);
      app.mods_etag = std::move(cached->etag);
    }
  }
  // The download page gets a copy; the list then goes to the clients page with no folder, so no
  // check starts and the returned task is empty.
  app.download.mods = mods;
  (void)apply_mods_list(app.clients, std::move(mods), std::nullopt);
}

std::string duration_text(std::chrono::nanoseconds span) {
  using namespace std::chrono;
  if (span < milliseconds(1)) return fmt::format("{}µs", duration_cast<microseconds>(span).count());
  if (span < seconds(1)) return fmt::format("{}ms", duration_cast<milliseconds>(span).count());
  // Tenths are truncated, not rounded: 3249ms gives 32 tenths and "3.2s", while 3000ms gives 30
  // and "3s" with no decimal.
  const auto tenths = duration_cast<milliseconds>(span).count() / 100;
  if (tenths % 10 == 0) return fmt::format("{}s", tenths / 10);
  return fmt::format("{}.{}s", tenths / 10, tenths % 10);
}

}  // namespace tarnwick
