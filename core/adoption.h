#pragma once
// Adopting hand-installed addons: which catalog entries account exactly for
// folders that were copied into Interface/AddOns without the launcher, and
// the marker each set of folders would get.
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/addons/marker.h"
#include "core/addons/scan.h"
#include "core/catalog.h"

namespace tarnwick::core {

// One proposal: a catalog entry whose install download's folders are all
// present without a marker.
struct RecognizedAddon {
  std::string name;  // the entry's name
  Marker marker;     // the chosen download's source, name and address
  // The folders as spelled on disk, one per distinct lower-cased folder name
  // of the download, in byte order of those lower-cased names.
  std::vector<std::string> folders;

  friend bool operator==(const RecognizedAddon&, const RecognizedAddon&) = default;
};

// What a "Not now" remembers of a proposal: its folder names lower-cased
// (full Unicode), sorted byte-wise, repeats kept.
using DismissalKey = std::vector<std::string>;
DismissalKey dismissal_key(const RecognizedAddon& addon);

// The proposals for a scan and a catalog, in display order (lower-cased entry
// name, ties in claim order), leaving out those whose key was dismissed.
//
// A folder takes part when it has a `.toc`, no marker, and the game's
// archives don't hold it. An entry takes part when every folder of its
// install download (the picked source's, else the first) is such a folder,
// ignoring case. Entries with more folders claim theirs first, ties in
// catalog order; an entry one of whose folders is already claimed is left
// out. The marker comes from the entry's download whose stated folder
// versions all equal the installed `.toc` versions, checking the most
// folders; else from the first download.
std::vector<RecognizedAddon> find_recognizable_addons(const AddonScan& scan, std::span<const Entry> entries,
                                                      const std::set<DismissalKey>& dismissed);

}  // namespace tarnwick::core
