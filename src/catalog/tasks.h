#pragma once
// The two index fetches as tasks of the application, and the start-up read
// of their cached copies.
#include <chrono>
#include <expected>
#include <string>

#include "src/app/state.h"
#include "src/catalog/fetch.h"

namespace tarnwick {

// Fetches the addons catalog on the blocking pool; answers CatalogFetched.
AppTask fetch_addons_index(catalog::IndexRequest request);
// Fetches the mods list on the blocking pool; answers ModsFetched.
AppTask fetch_mods_list(catalog::IndexRequest request);

// Start-up: for each index read from its default address, the cached copy
// and its tag go into the state (the catalog with the source picks applied,
// the mods list through apply_mods_list without a client).
void show_cached_indexes(App& app);

// A time span as the log shows it: "870ms", "3.2s".
std::string duration_text(std::chrono::nanoseconds span);

}  // namespace tarnwick
