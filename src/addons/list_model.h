#pragma once
// The Addons page's one list: the catalog's offers mixed with what the
// selected client has installed, tested against the status filter, narrowed
// by the search and the origin, ordered, and counted per status. Recomputed
// at every draw from the catalog, the scan and the page's settings.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/addons/installed.h"
#include "core/catalog.h"
#include "core/saved_variables.h"
#include "src/addons/page.h"

namespace tarnwick {

inline constexpr std::array<StatusFilter, 6> STATUS_FILTERS{StatusFilter::All,          StatusFilter::Installed,
                                                            StatusFilter::Updatable,    StatusFilter::NotInstalled,
                                                            StatusFilter::Attention,    StatusFilter::Leftover};

// One row: an offered entry (no addon), an installed entry (both), or a local
// addon (no entry). Points into the catalog and the installed list.
using AddonListItem = core::AddonRow;

inline bool is_offered(const AddonListItem& item) { return item.entry && !item.addon; }
inline bool is_installed(const AddonListItem& item) { return item.addon != nullptr; }
inline bool is_local(const AddonListItem& item) { return !item.entry && item.addon; }

// Saved settings no installed folder and nothing in the game's archives owns.
using LeftoverAddon = core::LeftoverSaved;

// (filter, count) in the status filter's order.
using StatusCounts = std::array<std::pair<StatusFilter, std::size_t>, 6>;

// What narrows and orders the list.
struct ListSettings {
  StatusFilter status = StatusFilter::All;
  core::OriginFilter origin = core::AnySource{};
  SortOrder order = SortOrder::Name;
};

// Every catalog entry in catalog order (installed when a folder's marker
// names one of its downloads), then the installed addons no entry claimed.
std::vector<AddonListItem> build_addon_list(const core::Catalog& catalog,
                                            std::span<const core::InstalledAddon> installed);

// The search text split at Unicode white space, each word lower-cased whole.
std::vector<std::string> search_terms(std::string_view search);

bool item_matches_search(std::span<const std::string> terms, const AddonListItem& item);

// Without a scan nothing is installed, updatable or in need of attention.
bool item_has_status(StatusFilter status, const core::AddonScan* scan, const AddonListItem& item);

StatusCounts count_statuses(std::span<const AddonListItem> items, const core::AddonScan* scan,
                            const core::OriginFilter& origin, std::span<const std::string> terms,
                            std::size_t leftovers);

// The items the settings let through, ordered (a stable sort).
std::vector<AddonListItem> visible_items(std::span<const AddonListItem> items, const ListSettings& settings,
                                         std::span<const std::string> terms, const core::AddonScan* scan);

// The leftover saved settings whose name matches the terms; none without a scan.
std::vector<LeftoverAddon> leftover_addons(const core::AddonScan* scan, std::span<const std::string> terms);

// Whether a search term or an origin narrows the list.
bool filters_active(std::span<const std::string> terms, const core::OriginFilter& origin);

// Any, the catalog's sources by lower-cased name (ties in catalog order), Manual.
std::vector<core::OriginFilter> origin_options(const core::Catalog& catalog);

// The name the list shows and sorts by.
std::string item_display_name(const AddonListItem& item);

}  // namespace tarnwick
