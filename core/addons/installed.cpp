/*
 * Answers the addons page's questions from one AddonScan: which scanned folders form one addon,
 * what each is called, whether a named addon is present, which dependencies are missing, which
 * addons depend on another, and whether a row passes the origin filter or search.
 * group_installed_folders builds InstalledAddon values whose pointers lead into the scan's folders
 * and markers; every other function takes those addons, or AddonRows pointing at them, so the scan
 * must stay alive and unchanged while they are used. Presence is asked of the scanned folders with
 * a `.toc` first, and then of the game's archive index through mpq::archives_hold_addon.
 */
#include "core/addons/installed.h"

#include <algorithm>

#include "core/addons/sources.h"
#include "core/client_folder.h"
#include "core/text.h"

namespace tarnwick::core {
namespace {

// Every archive question goes through here, so all callers pass the same index pointer and the
// same completeness flag.
mpq::AddonHeld archive_answer(const AddonScan& scan, std::string_view name) {
  return mpq::archives_hold_addon(scan.archives.get(), scan.complete, name);
}

const std::vector<std::string>& dependency_list(const Toc& toc, DependencyList which) {
  return which == DependencyList::Required ? toc.dependencies : toc.optional_deps;
}

}  // namespace

std::string folder_display_name(const InstalledFolder& folder) {
  if (folder.toc && folder.toc->title && !folder.toc->title->empty()) return *folder.toc->title;
  return folder.name;
}

std::string addon_display_name(const InstalledAddon& addon) {
  if (addon.marker != nullptr) return addon.marker->entry;
  if (addon.folders.empty()) return {};
  return folder_display_name(*addon.folders.front());
}

std::vector<InstalledAddon> group_installed_folders(const AddonScan& scan) {
  std::vector<InstalledAddon> addons;
  for (const auto& folder : scan.folders) {
    // Folders with equal markers join the first addon that has that marker, in scan order. That
    // addon's marker pointer leads to its first folder's marker. The search is linear over the
    // addons made so far.
    if (folder.marker) {
      const auto same = std::find_if(addons.begin(), addons.end(), [&](const InstalledAddon& a) {
        return a.marker != nullptr && *a.marker == *folder.marker;
      });
      if (same != addons.end()) same->folders.push_back(&folder);
      else addons.push_back(InstalledAddon{{&folder}, &*folder.marker});
      continue;
    }
    bool own = folder.toc.has_value();
    // Without an archive index, only folders with a `.toc` become addons. With one, a folder it
    // reports Present is left out as part of the game, and a folder without a `.toc` is still
    // listed when the index is complete.
    if (scan.archives) {
      if (archive_answer(scan, folder.name) == mpq::AddonHeld::Present) continue;
      own = own || scan.complete;
    }
    if (own) addons.push_back(InstalledAddon{{&folder}, nullptr});
  }
  // Sorting (key, index) pairs and moving each addon once keeps its folder pointers unchanged,
  // since only the vectors of pointers move.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(addons.size());
  for (std::size_t i = 0; i < addons.size(); ++i) keys.emplace_back(lower_unicode(addon_display_name(addons[i])), i);
  sort_named_indices(keys);
  std::vector<InstalledAddon> sorted;
  sorted.reserve(addons.size());
  for (const auto& [key, i] : keys) sorted.push_back(std::move(addons[i]));
  return sorted;
}

mpq::AddonHeld is_addon_present(const AddonScan& scan, std::string_view name) {
  for (const auto& folder : scan.folders) {
    // A same-named folder without a `.toc` doesn't count as present, so the archive index decides
    // for it.
    if (folder.toc && equal_ignoring_ascii_case(folder.name, name)) return mpq::AddonHeld::Present;
  }
  return archive_answer(scan, name);
}

std::vector<std::string> find_missing_dependencies(const AddonScan& scan, const InstalledFolder& folder) {
  std::vector<std::string> missing;
  if (!folder.toc) return missing;
  for (const auto& name : folder.toc->dependencies) {
    // Only the Required list is checked. Only an Absent answer counts, so any other answer from
    // the index leaves the name out.
    if (is_addon_present(scan, name) == mpq::AddonHeld::Absent) missing.push_back(name);
  }
  return missing;
}

bool needs_attention(const AddonScan& scan, const AddonRow& row) {
  if (row.addon == nullptr) return false;
  for (const InstalledFolder* folder : row.addon->folders) {
    // A folder without a `.toc` is flagged only when the index answers Absent.
    if (!folder->toc && archive_answer(scan, folder->name) == mpq::AddonHeld::Absent) return true;
    if (!find_missing_dependencies(scan, *folder).empty()) return true;
  }
  return false;
}

std::vector<const InstalledAddon*> collect_dependents(std::span<const InstalledAddon> addons,
                                                      const InstalledAddon& addon, DependencyList which) {
  std::vector<const InstalledAddon*> dependents;
  if (addon.folders.empty()) return dependents;
  const std::string& own_first = addon.folders.front()->name;
  for (const auto& candidate : addons) {
    // The addon itself is skipped by comparing first folder names exactly, while dependency names
    // match any of its folders with ASCII case ignored. For example, with folders "Foo" and
    // "Foo_Config", a candidate whose `.toc` lists "foo_config" counts.
    if (candidate.folders.empty() || candidate.folders.front()->name == own_first) continue;
    const bool depends = std::any_of(candidate.folders.begin(), candidate.folders.end(), [&](const InstalledFolder* f) {
      if (!f->toc) return false;
      for (const auto& dependency : dependency_list(*f->toc, which)) {
        for (const InstalledFolder* mine : addon.folders) {
          if (equal_ignoring_ascii_case(dependency, mine->name)) return true;
        }
      }
      return false;
    });
    if (depends) dependents.push_back(&candidate);
  }
  return dependents;
}

std::optional<std::string> next_unlisted_addon_name(std::span<const InstalledAddon* const> list,
                                                    std::span<const InstalledAddon* const> other,
                                                    std::size_t& position) {
  const auto same = [](const InstalledAddon* a, const InstalledAddon* b) {
    if (a->folders.empty() || b->folders.empty()) return a->folders.empty() && b->folders.empty();
    return a->folders.front()->name == b->folders.front()->name;
  };
  while (position < list.size()) {
    // Position moves past every addon looked at, the returned one included, so repeated calls with
    // the same counter walk through the list. Two addons without folders count as the same.
    const InstalledAddon* addon = list[position++];
    const bool listed = std::any_of(other.begin(), other.end(), [&](const InstalledAddon* o) { return same(addon, o); });
    if (!listed) return addon_display_name(*addon);
  }
  return std::nullopt;
}

bool matches_origin(const AddonRow& row, const OriginFilter& filter) {
  if (std::holds_alternative<AnySource>(filter)) return true;
  if (const auto* one = std::get_if<OneSource>(&filter)) {
    // A catalog row matches when any of its downloads comes from the source. An installed-only row
    // matches by its marker's source. The remaining InstalledManually case takes rows with no
    // entry and no marker.
    if (row.entry != nullptr) {
      return std::any_of(row.entry->downloads.begin(), row.entry->downloads.end(),
                         [&](const Download& d) { return d.source == one->id; });
    }
    return row.addon != nullptr && row.addon->marker != nullptr && row.addon->marker->source == one->id;
  }
  return row.entry == nullptr && row.addon != nullptr && row.addon->marker == nullptr;
}

std::vector<std::string> collect_search_texts(const AddonRow& row) {
  std::vector<std::string> texts;
  if (row.entry != nullptr) {
    texts.push_back(row.entry->name);
    texts.push_back(row.entry->description);
    for (const auto& folder : lookup_named_record(*row.entry)) texts.push_back(folder.name);
    return texts;
  }
  if (row.addon == nullptr) return {std::string()};
  texts.push_back(addon_display_name(*row.addon));
  for (const InstalledFolder* folder : row.addon->folders) {
    if (folder->toc && folder->toc->notes) texts.push_back(*folder->toc->notes);
  }
  for (const InstalledFolder* folder : row.addon->folders) texts.push_back(folder->name);
  return texts;
}

// For example, folder "Foo" with changed file "media/a.tga" gives "Foo/media/a.tga".
std::vector<std::string> list_changed_paths(std::span<const InstalledFolder* const> folders) {
  std::vector<std::string> paths;
  for (const InstalledFolder* folder : folders) {
    for (const auto& file : folder->changed) paths.push_back(folder->name + "/" + file);
  }
  return paths;
}

std::vector<std::string> clone_folder_names(std::span<const InstalledFolder* const> folders) {
  std::vector<std::string> names;
  names.reserve(folders.size());
  for (const InstalledFolder* folder : folders) names.push_back(folder->name);
  return names;
}

}  // namespace tarnwick::core
