#pragma once
// Installed addons: the scanned folders grouped by the install that put them
// in place, and the questions the addons page asks about them (names,
// presence, dependencies, attention, origin filter, search texts).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/addons/scan.h"
#include "core/catalog.h"
#include "core/mpq/load_order.h"

namespace tarnwick::core {

// One installed addon. The pointers lead into the AddonScan the list was
// built from, which must outlive it.
struct InstalledAddon {
  std::vector<const InstalledFolder*> folders;  // scan order; at least one
  const Marker* marker = nullptr;               // none: installed by hand
};

// A row of the addons page: a catalog entry that isn't installed, a catalog
// entry with the installed addon matched to it, or an installed addon that
// matches no entry.
struct AddonRow {
  const Entry* entry = nullptr;
  const InstalledAddon* addon = nullptr;
};

// The origin filter of the addons page.
struct AnySource {
  friend bool operator==(const AnySource&, const AnySource&) = default;
};
struct OneSource {
  std::string id;
  friend bool operator==(const OneSource&, const OneSource&) = default;
};
struct InstalledManually {
  friend bool operator==(const InstalledManually&, const InstalledManually&) = default;
};
using OriginFilter = std::variant<AnySource, OneSource, InstalledManually>;

enum class DependencyList { Required, Optional };

// Folders sharing a marker form one addon; a folder without a marker is an
// addon of its own unless the game's archives hold it, or it has no `.toc`
// while no complete archive index says it is absent. Sorted by lower-cased
// display name, ties in the order made.
std::vector<InstalledAddon> group_installed_folders(const AddonScan& scan);

// The folder's `.toc` title when it is not empty, else the folder's name.
std::string folder_display_name(const InstalledFolder& folder);

// The marker's entry, else the first folder's display name; empty without folders.
std::string addon_display_name(const InstalledAddon& addon);

// Present when a scanned folder with a `.toc` has the name (ASCII case
// ignored); otherwise what the archive index says.
mpq::AddonHeld is_addon_present(const AddonScan& scan, std::string_view name);

// The folder's required dependencies that are surely absent, as the `.toc`
// writes them, in `.toc` order.
std::vector<std::string> find_missing_dependencies(const AddonScan& scan, const InstalledFolder& folder);

// Whether the row's installed addon has a folder the game won't load (no
// `.toc`, not in the archives) or a folder with a missing dependency.
bool needs_attention(const AddonScan& scan, const AddonRow& row);

// The other addons of `addons` whose `.toc` names one of this addon's folders
// in the chosen list; pointers into `addons`.
std::vector<const InstalledAddon*> collect_dependents(std::span<const InstalledAddon> addons,
                                                      const InstalledAddon& addon, DependencyList which);

// The next display name, from `position` on, of an addon of `list` that is
// not in `other` (addons are the same when their first folders are named the
// same); none at the end.
std::optional<std::string> next_unlisted_addon_name(std::span<const InstalledAddon* const> list,
                                                    std::span<const InstalledAddon* const> other,
                                                    std::size_t& position);

bool matches_origin(const AddonRow& row, const OriginFilter& filter);

// What the search compares with.
std::vector<std::string> collect_search_texts(const AddonRow& row);

// Every changed file of the folders as "<folder>/<file>".
std::vector<std::string> list_changed_paths(std::span<const InstalledFolder* const> folders);

// The folders' names, in order.
std::vector<std::string> clone_folder_names(std::span<const InstalledFolder* const> folders);

}  // namespace tarnwick::core
