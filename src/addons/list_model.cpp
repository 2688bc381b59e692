/*
 * Builds, counts and filters the Addons list. build_addon_list pairs catalog entries with
 * installed addons through their folders' markers and then appends the installed addons that no
 * entry claimed. count_statuses and visible_items apply the same origin, search and status tests,
 * and visible_items also sorts its result. search_terms splits the search text into lower-cased
 * terms once, and those terms are passed to every test. Leftover saved files are not list items:
 * they are listed apart, and their count fills the last status slot.
 */
#include "src/addons/list_model.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/addons/sources.h"
#include "core/search.h"
#include "core/text.h"
#include "core/version.h"

namespace tarnwick {

std::vector<AddonListItem> build_addon_list(const core::Catalog& catalog,
                                            std::span<const core::InstalledAddon> installed) {
  std::vector<AddonListItem> items;
  items.reserve(catalog.entries.size() + installed.size());
  // The first installed addon (in list order) with a folder whose marker
  // names each (source, download name): an entry belongs to the first addon
  // that any of its downloads names.
  std::map<std::pair<std::string_view, std::string_view>, std::size_t> first_marked;
  for (std::size_t i = 0; i < installed.size(); ++i) {
    for (const core::InstalledFolder* folder : installed[i].folders) {
      // try_emplace keeps the first index, so a marker repeated on a later addon does not move it.
      if (folder->marker) first_marked.try_emplace({folder->marker->source, folder->marker->entry}, i);
    }
  }
  std::vector<bool> claimed(installed.size(), false);
  for (const auto& entry : catalog.entries) {
    std::optional<std::size_t> owner;
    for (const auto& download : entry.downloads) {
      const auto found = first_marked.find({download.source, download.name});
      // The smallest index among the entry's downloads wins: downloads that name addons 4 and 1
      // give owner 1.
      if (found != first_marked.end() && (!owner || found->second < *owner)) owner = found->second;
    }
    // Several entries can claim the same addon, and each of them gets that addon's pointer.
    if (owner) claimed[*owner] = true;
    items.push_back({&entry, owner ? &installed[*owner] : nullptr});
  }
  for (std::size_t i = 0; i < installed.size(); ++i) {
    // Unclaimed addons follow in installed order, with no entry.
    if (!claimed[i]) items.push_back({nullptr, &installed[i]});
  }
  return items;
}

std::vector<std::string> search_terms(std::string_view search) {
  std::vector<std::string> terms;
  // A blank search gives no terms, and no terms match every item.
  for (const auto word : core::split_space(search)) terms.push_back(core::lower_unicode(word));
  return terms;
}

bool item_matches_search(std::span<const std::string> terms, const AddonListItem& item) {
  if (terms.empty()) return true;
  const auto texts = core::collect_search_texts(item);
  std::vector<std::string_view> views(texts.begin(), texts.end());
  return core::search_matches(terms, views);
}

namespace {

bool is_updatable(const AddonListItem& item) {
  if (!item.entry || !item.addon) return false;
  return std::ranges::any_of(core::compare_with_offered(*item.addon, *item.entry), [](const auto& difference) {
    // A version that can't be compared also counts as updatable.
    return difference.ordering == core::VersionOrdering::Newer || difference.ordering == core::VersionOrdering::CantTell;
  });
}

}  // namespace

bool item_has_status(StatusFilter status, const core::AddonScan* scan, const AddonListItem& item) {
  switch (status) {
    case StatusFilter::All: return true;
    case StatusFilter::Installed: return is_installed(item);
    case StatusFilter::Updatable: return is_updatable(item);
    case StatusFilter::NotInstalled: return is_offered(item);
    // Without a scan, no item counts as needing attention.
    case StatusFilter::Attention: return scan && is_installed(item) && core::needs_attention(*scan, item);
    // Leftovers are not items; their count is supplied separately.
    case StatusFilter::Leftover: return false;
  }
  return false;
}

StatusCounts count_statuses(std::span<const AddonListItem> items, const core::AddonScan* scan,
                            const core::OriginFilter& origin, std::span<const std::string> terms,
                            std::size_t leftovers) {
  StatusCounts counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = {STATUS_FILTERS[i], 0};
  for (const auto& item : items) {
    if (!core::matches_origin(item, origin) || !item_matches_search(terms, item)) continue;
    // Every slot but the last is counted per item, so one item counts under each status it has;
    // the last slot is set from leftovers below.
    for (std::size_t i = 0; i + 1 < counts.size(); ++i) {
      if (item_has_status(STATUS_FILTERS[i], scan, item)) ++counts[i].second;
    }
  }
  counts.back().second = leftovers;
  return counts;
}

std::string item_display_name(const AddonListItem& item) {
  if (item.entry) return item.entry->name;
  return item.addon ? core::addon_display_name(*item.addon) : std::string();
}

std::vector<AddonListItem> visible_items(std::span<const AddonListItem> items, const ListSettings& settings,
                                         std::span<const std::string> terms, const core::AddonScan* scan) {
  struct Keyed {
    // Points into the catalog download's date, so the keys must not outlive the items.
    const std::string* updated;  // none: sorts after every dated item
    std::string name;
    std::size_t position;
  };
  std::vector<Keyed> keys;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (!item_has_status(settings.status, scan, item) || !core::matches_origin(item, settings.origin) ||
        !item_matches_search(terms, item)) {
      continue;
    }
    const std::string* updated = nullptr;
    // Dates are used only in Updated order; in Name order every key has none and names decide.
    if (settings.order == SortOrder::Updated && item.entry) {
      if (const auto* download = core::chosen_download(*item.entry); download && download->updated) {
        updated = &*download->updated;
      }
    }
    keys.push_back({updated, core::lower_unicode(item_display_name(item)), i});
  }
  // Positions are unique, so a full key needs no stable sort.
  std::ranges::sort(keys, [](const Keyed& a, const Keyed& b) {
    // Dated items come first, ordered by their date strings with the greater one first, then by
    // lower-cased name, then by list position.
    if ((a.updated != nullptr) != (b.updated != nullptr)) return a.updated != nullptr;
    if (a.updated && *a.updated != *b.updated) return *a.updated > *b.updated;
    if (a.name != b.name) return a.name < b.name;
    return a.position < b.position;
  });
  std::vector<AddonListItem> visible;
  visible.reserve(keys.size());
  for (const auto& key : keys) visible.push_back(items[key.position]);
  return visible;
}

std::vector<LeftoverAddon> leftover_addons(const core::AddonScan* scan, std::span<const std::string> terms) {
  if (!scan) return {};
  std::set<std::string> folder_names;
  // Folder names are normalized by the sort key before leftovers are listed against them.
  for (const auto& folder : scan->folders) folder_names.insert(core::addon_sort_key(folder.name));
  std::vector<LeftoverAddon> kept;
  for (auto& leftover : core::list_leftover_saved_files(*scan, folder_names)) {
    const std::string_view text = leftover.name;
    // A leftover is kept when there are no terms or when its name alone matches them.
    if (terms.empty() || core::search_matches(terms, std::span(&text, 1))) kept.push_back(std::move(leftover));
  }
  return kept;
}

bool filters_active(std::span<const std::string> terms, const core::OriginFilter& origin) {
  // The status filter is not considered; only search terms or a chosen origin count as active.
  return !terms.empty() || !std::holds_alternative<core::AnySource>(origin);
}

std::vector<core::OriginFilter> origin_options(const core::Catalog& catalog) {
  std::vector<std::pair<std::string, std::size_t>> order;
  for (std::size_t i = 0; i < catalog.sources.size(); ++i) {
    order.emplace_back(core::lower_unicode(catalog.sources[i].name), i);
  }
  // Sources are sorted by lower-cased name, with ties broken by catalog index; "any" comes first
  // and "installed manually" comes last.
  std::ranges::sort(order);
  std::vector<core::OriginFilter> options{core::AnySource{}};
  for (const auto& [name, i] : order) options.push_back(core::OneSource{catalog.sources[i].id});
  options.push_back(core::InstalledManually{});
  return options;
}

}  // namespace tarnwick
