/*
 * Works out what an addon card states about one list item before anything is drawn.
 * derive_card_facts fills a CardFacts from the item's installed addon, its catalog entry and, when
 * given, the scan; the other functions then read those facts to build the version line, the source
 * and web links, the folders line, the missing dependencies and the game-version groups. CardFacts
 * holds pointers into the item (addon, first folder, toc, picked download) and into its own
 * verdicts, so it must not outlive the item and is meant to be filled once.
 */
#include "src/addons/card_facts.h"

#include <algorithm>
#include <map>

#include "core/addons/sources.h"
#include "core/mpq/load_order.h"
#include "core/text.h"
#include "src/i18n.h"

namespace tarnwick {

void derive_card_facts(CardFacts& facts, const AddonListItem& item, const core::AddonScan* scan) {
  facts.addon = item.addon;
  // Only the first folder's toc feeds the version, author and links; an addon without folders
  // leaves first_folder and first_toc null.
  if (facts.addon && !facts.addon->folders.empty()) {
    facts.first_folder = facts.addon->folders.front();
    if (facts.first_folder->toc) facts.first_toc = &*facts.first_folder->toc;
  }
  facts.display_name = item_display_name(item);
  // With a catalog entry the folder names come from the picked download; without one they come
  // from the installed folders, and an item with neither keeps folder_names empty.
  if (item.entry) {
    facts.download_key = core::download_folder_key(item.entry->downloads);
    facts.picked = core::chosen_download(*item.entry);
    if (facts.picked) {
      for (const auto& folder : facts.picked->folders) facts.folder_names.push_back(folder.name);
    }
    // Verdicts exist only when the addon is also installed; an entry alone leaves update and ahead
    // null.
    if (facts.addon) facts.verdicts = core::compare_with_offered(*facts.addon, *item.entry);
  } else if (facts.addon) {
    for (const auto* folder : facts.addon->folders) facts.folder_names.push_back(folder->name);
  }
  // update and ahead point at the first matching verdict in order, and CantTell counts as an
  // update. Example: verdicts [Older, Newer, CantTell] make ahead the first and update the second.
  for (const auto& verdict : facts.verdicts) {
    const bool offered_ahead =
        verdict.ordering == core::VersionOrdering::Newer || verdict.ordering == core::VersionOrdering::CantTell;
    if (offered_ahead && !facts.update) facts.update = &verdict;
    if (verdict.ordering == core::VersionOrdering::Older && !facts.ahead) facts.ahead = &verdict;
  }
  // A folder without a toc is reported only when the archives, as the scan saw them, hold no such
  // addon either.
  if (scan && facts.addon) {
    for (const auto* folder : facts.addon->folders) {
      if (!folder->toc && core::mpq::archives_hold_addon(scan->archives.get(), scan->complete, folder->name) ==
                              core::mpq::AddonHeld::Absent) {
        facts.missing_toc.push_back(folder->name);
      }
    }
  }
}

std::optional<std::string> card_version_text(const CardFacts& facts) {
  // The " (folder)" suffix stays empty when the verdict concerns the first folder, so a one-folder
  // addon reads without it.
  const auto with_verdict = [&](const char* id, const core::VersionDifference& verdict) {
    const bool main_folder = facts.first_folder && facts.first_folder->name == verdict.folder;
    return message_text_with(id, {{"installed", verdict.installed},
                                  {"offered", verdict.offered},
                                  {"folder", main_folder ? std::string() : " (" + verdict.folder + ")"}});
  };
  // Precedence: an update, then an installed version ahead, then the first toc's version, then,
  // only for an addon not installed, the picked download's first folder.
  if (facts.update) return with_verdict("card-version-update", *facts.update);
  if (facts.ahead) return with_verdict("card-version-ahead", *facts.ahead);
  if (facts.first_toc && facts.first_toc->version) {
    return message_text_with("card-version", {{"version", *facts.first_toc->version}});
  }
  if (!facts.addon && facts.picked && !facts.picked->folders.empty() && facts.picked->folders.front().version) {
    return message_text_with("card-version", {{"version", *facts.picked->folders.front().version}});
  }
  return std::nullopt;
}

std::optional<std::string> card_version_line(const CardFacts& facts) {
  std::vector<std::string> parts;
  if (auto version = card_version_text(facts)) parts.push_back(std::move(*version));
  if (facts.first_toc && facts.first_toc->author) {
    parts.push_back(message_text_with("card-by", {{"author", *facts.first_toc->author}}));
  }
  if (parts.empty()) return std::nullopt;
  // Only the version and the author can be present, so at most two parts are joined.
  return parts.size() == 1 ? parts[0] : parts[0] + " \u00B7 " + parts[1];
}

std::vector<CardLink> source_links(const core::Entry& entry, const core::Download* picked,
                                   std::span<const core::Source> sources) {
  // The picked download comes first, then the remaining downloads in entry order.
  std::vector<const core::Download*> order;
  if (picked) order.push_back(picked);
  for (const auto& download : entry.downloads) {
    if (&download != picked) order.push_back(&download);
  }
  // Counting downloads per source decides the label: two downloads from one source give "source ·
  // download" for each, while a single one shows only the source name.
  std::map<std::string_view, std::size_t> per_source;
  for (const auto& download : entry.downloads) ++per_source[download.source];
  std::vector<CardLink> links;
  for (const auto* download : order) {
    const core::Source* source = core::find_catalog_source(sources, download->source);
    // A download whose source the catalog does not list gives no link.
    if (!source) continue;
    std::string label = per_source[download->source] > 1 ? source->name + " \u00B7 " + download->name : source->name;
    // A download without its own page links to its source's homepage.
    links.push_back({std::move(label), download->page.value_or(source->homepage)});
  }
  return links;
}

std::vector<core::Link> web_links(const core::Entry& entry, std::span<const CardLink> sources) {
  std::vector<core::Link> links;
  // seen checks both the source links and the links kept so far, so an address repeated across
  // downloads appears once, where it first occurs.
  const auto seen = [&](const std::string& url) {
    return std::ranges::any_of(sources, [&](const CardLink& link) { return link.address == url; }) ||
           std::ranges::any_of(links, [&](const core::Link& link) { return link.url == url; });
  };
  for (const auto& download : entry.downloads) {
    for (const auto& link : download.links) {
      if (!seen(link.url)) links.push_back(link);
    }
  }
  return links;
}

std::string local_link_label(std::string_view address) {
  if (const auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  if (address.starts_with("www.")) address.remove_prefix(4);
  if (address.ends_with('/')) address.remove_suffix(1);
  return std::string(address);
}

bool shows_folders_line(const CardFacts& facts) {
  // Example: a single folder named exactly like the card title returns false, since the line would
  // repeat the title.
  return facts.folder_names.size() >= 2 || (facts.folder_names.size() == 1 && facts.folder_names[0] != facts.display_name);
}

std::vector<std::string> missing_dependency_names(const core::AddonScan& scan, const core::InstalledAddon& addon) {
  std::vector<std::string> names;
  for (const auto* folder : addon.folders) {
    for (auto& name : core::find_missing_dependencies(scan, *folder)) {
      // Only the previous name is compared, so repeats that are not adjacent remain: [Lib, lib,
      // Core, Lib] becomes [Lib, Core, Lib].
      if (!names.empty() && core::lower_ascii(names.back()) == core::lower_ascii(name)) continue;
      names.push_back(std::move(name));
    }
  }
  return names;
}

std::vector<MadeFor> made_for_groups(const CardFacts& facts) {
  // An installed addon takes its interfaces from its tocs; otherwise the picked download's folders
  // supply them.
  std::vector<std::uint32_t> interfaces;
  if (facts.addon) {
    for (const auto* folder : facts.addon->folders) {
      if (folder->toc && folder->toc->interface) interfaces.push_back(*folder->toc->interface);
    }
  } else if (facts.picked) {
    for (const auto& folder : facts.picked->folders) {
      if (folder.interface) interfaces.push_back(*folder.interface);
    }
  }
  std::ranges::sort(interfaces);
  // Sorting and removing duplicates leaves each interface once, in ascending order, so groups and
  // their interface lists come out ascending.
  interfaces.erase(std::unique(interfaces.begin(), interfaces.end()), interfaces.end());
  std::vector<MadeFor> groups;
  for (const auto interface : interfaces) {
    auto name = core::name_game_version(interface);
    // An interface that name_game_version cannot name is dropped.
    if (!name) continue;
    // Several interfaces can share one version name; they gather in the group made first. Example:
    // interfaces 100 and 105 both named "X" become one group "X" with [100, 105].
    const auto group = std::ranges::find(groups, *name, &MadeFor::version);
    if (group != groups.end()) {
      group->interfaces.push_back(interface);
    } else {
      groups.push_back({std::move(*name), {interface}});
    }
  }
  return groups;
}

}  // namespace tarnwick
