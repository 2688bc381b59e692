#pragma once
// What an addon card shows, worked out before anything is drawn: the
// installed addon and its first `.toc`, the picked download, the version
// verdicts, the source and web links, the folders, the missing dependencies
// and the game versions its interfaces were made for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/addons/installed.h"
#include "core/catalog.h"
#include "core/version.h"
#include "src/addons/list_model.h"

namespace tarnwick {

struct CardFacts {
  const core::InstalledAddon* addon = nullptr;
  const core::InstalledFolder* first_folder = nullptr;
  const core::Toc* first_toc = nullptr;
  std::string display_name;
  std::optional<std::string> download_key;  // items with an entry
  const core::Download* picked = nullptr;   // items with an entry
  std::vector<core::VersionDifference> verdicts;
  const core::VersionDifference* update = nullptr;  // offered newer, or no order known
  const core::VersionDifference* ahead = nullptr;   // installed newer
  std::vector<std::string> missing_toc;             // folders the game surely won't load
  std::vector<std::string> folder_names;

  CardFacts() = default;
  CardFacts(const CardFacts&) = delete;  // `update` and `ahead` point into `verdicts`
  CardFacts& operator=(const CardFacts&) = delete;
};

// Fills `facts` for the item; `scan` may be none.
void derive_card_facts(CardFacts& facts, const AddonListItem& item, const core::AddonScan* scan);

// The version line's first part: an update, an installed version ahead, the
// `.toc` version or the one offered; none when nothing tells.
std::optional<std::string> card_version_text(const CardFacts& facts);
// The version text and the author, joined with " · "; none when neither exists.
std::optional<std::string> card_version_line(const CardFacts& facts);

struct CardLink {
  std::string label;
  std::string address;
};
// The picked download's source first, then the entry's other downloads whose
// source the catalog lists; a source with several downloads names each.
std::vector<CardLink> source_links(const core::Entry& entry, const core::Download* picked,
                                   std::span<const core::Source> sources);
// Every download's links, less those whose address a source link or an
// earlier link already has.
std::vector<core::Link> web_links(const core::Entry& entry, std::span<const CardLink> sources);
// An address without its scheme, a leading "www." and one trailing "/".
std::string local_link_label(std::string_view address);

// Whether the folders line shows: several folders, or one named otherwise.
bool shows_folders_line(const CardFacts& facts);

// Missing required dependencies of every folder, adjacent repeats (ASCII case
// ignored) dropped.
std::vector<std::string> missing_dependency_names(const core::AddonScan& scan, const core::InstalledAddon& addon);

// Interfaces of other game versions grouped by that version's name, in
// ascending order; 3.3.5a's own interface is left out.
struct MadeFor {
  std::string version;
  std::vector<std::uint32_t> interfaces;
};
std::vector<MadeFor> made_for_groups(const CardFacts& facts);

}  // namespace tarnwick
