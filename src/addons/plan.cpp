/*
 * Resolves a card's download key into its catalog entry, chosen download, HTTP client and client
 * folder, and works out which installed addons that download would overwrite. pick_download gives
 * up at the first failing gate: no client folder, no matching entry, a busy key, no web client,
 * then no download. plan_install walks the download's folders against the scan. It folds marked
 * folders into one row per foreign marker. For folders the download won't write again, it also
 * lists the other installed addons whose dependencies name them. replaced_folders flattens the
 * plan into the folder list an install removes first.
 */
#include "src/addons/plan.h"

#include <algorithm>

#include "core/addons/installed.h"
#include "core/addons/sources.h"
#include "core/client_folder.h"
#include "src/i18n.h"

namespace tarnwick {

// A key stays busy after its install ends, until the page's finished set drops it again.
bool key_is_busy(const AddonsPage& page, const std::string& key) {
  return page.installs.contains(key) || page.finished.contains(key);
}

bool marker_of_entry(const core::Marker& marker, const core::Entry& entry) {
  return std::ranges::any_of(entry.downloads, [&](const core::Download& d) {
    // Both the source and the download name must match, so the same download name from another
    // source doesn't count as this entry's.
    return d.source == marker.source && d.name == marker.entry;
  });
}

std::optional<PickedDownload> pick_download(const AddonsPage& page, const std::string& key,
                                            std::span<const core::Entry> entries, const WebClientSlot& web_client,
                                            const std::optional<std::filesystem::path>& folder, Toasts& toasts) {
  // With no selected client folder there is nothing to install into; this returns without any
  // toast.
  if (!folder) return std::nullopt;
  const auto entry = std::ranges::find_if(entries, [&](const core::Entry& e) { return core::download_folder_key(e.downloads) == key; });
  if (entry == entries.end()) return std::nullopt;
  // The busy check comes before the web-client check, so a busy key never raises the unavailable
  // toast.
  if (key_is_busy(page, key)) return std::nullopt;
  if (!web_client) {
    // Of all the gates, only a missing web client tells the user; its error text goes into the
    // toast.
    push_error_toast(toasts, message_text_with("addons-unavailable", {{"error", web_client.error()}}));
    return std::nullopt;
  }
  const core::Download* download = core::chosen_download(*entry);
  // A null chosen download also ends silently.
  if (!download) return std::nullopt;
  // The entry and download are pointers into the catalog's entries and stay valid only as long as
  // those entries do.
  return PickedDownload{&*entry, download, *web_client, *folder};
}

namespace {

const core::InstalledFolder* find_installed(const core::AddonScan& scan, std::string_view name) {
  for (const auto& folder : scan.folders) {
    // Names compare case-insensitively in ASCII, and the first match in scan order wins.
    if (core::equal_ignoring_ascii_case(folder.name, name)) return &folder;
  }
  return nullptr;
}

bool in_names(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::any_of(names, [&](const std::string& n) { return core::equal_ignoring_ascii_case(n, name); });
}

// The name the plan shows for an installed addon with this marker: the first
// catalog entry that has its download, else the marker's entry.
std::string marker_addon_name(const core::Marker& marker, std::span<const core::Entry> entries) {
  for (const auto& entry : entries) {
    for (const auto& d : entry.downloads) {
      if (d.source == marker.source && d.name == marker.entry) return entry.name;
    }
  }
  return marker.entry;
}

}  // namespace

InstallPlan plan_install(const core::Entry& entry, const core::Download& download,
                         std::span<const core::Entry> entries, const core::AddonScan& scan) {
  // Whole installed addons are needed only for finding who depends on a left-behind folder.
  const auto installed = core::group_installed_folders(scan);
  std::vector<std::string> download_folders;
  for (const auto& f : download.folders) download_folders.push_back(f.name);
  std::vector<core::Marker> taken;
  InstallPlan plan;
  for (const auto& wanted : download.folders) {
    const core::InstalledFolder* folder = find_installed(scan, wanted.name);
    // A download folder that isn't installed yet replaces nothing.
    if (!folder) continue;
    ReplacedAddon replaced;
    if (folder->marker) {
      const core::Marker& marker = *folder->marker;
      // The entry's own marker means an update or reinstall, not a replacement.
      if (marker_of_entry(marker, entry)) continue;
      // `taken` stops one marker from giving several rows: if the download's folders A and B both
      // carry marker M, only A adds a row, and it lists every folder marked M.
      if (std::ranges::find(taken, marker) != taken.end()) continue;
      taken.push_back(marker);
      replaced.name = marker_addon_name(marker, entries);
      for (const auto& other : scan.folders) {
        // This gathers all folders with the marker, including ones the download doesn't touch.
        if (other.marker && *other.marker == marker) replaced.folders.push_back(other.name);
      }
    } else {
      // An unmarked folder counts as an addon of its own.
      replaced.name = core::folder_display_name(*folder);
      replaced.folders.push_back(folder->name);
    }
    // These folders are removed but not written again by the download. Only they can break
    // dependents, because the other folders come back under the same name.
    std::vector<std::string> left_behind;
    for (const auto& name : replaced.folders) {
      if (!in_names(download_folders, name)) left_behind.push_back(name);
    }
    if (!left_behind.empty()) {
      for (const auto& addon : installed) {
        const bool replaced_here = std::ranges::any_of(
            addon.folders, [&](const core::InstalledFolder* f) { return in_names(replaced.folders, f->name); });
        // Addons that are themselves being replaced aren't reported as dependents.
        if (replaced_here) continue;
        const bool needs = std::ranges::any_of(addon.folders, [&](const core::InstalledFolder* f) {
          // A folder without a parsed toc declares no dependencies. Dependency names compare
          // case-insensitively in ASCII.
          return f->toc && std::ranges::any_of(f->toc->dependencies, [&](const std::string& dependency) {
                   return in_names(left_behind, dependency);
                 });
        });
        if (!needs) continue;
        replaced.required_by.push_back(core::addon_display_name(addon));
      }
    }
    // The row is kept even when nobody requires its folders.
    plan.push_back(std::move(replaced));
  }
  return plan;
}

std::vector<std::string> replaced_folders(const InstallPlan& plan) {
  std::vector<std::string> folders;
  for (const auto& replaced : plan) folders.insert(folders.end(), replaced.folders.begin(), replaced.folders.end());
  return folders;
}

}  // namespace tarnwick
