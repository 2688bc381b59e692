/*
 * Proposes catalog entries for hand-installed addon folders. candidate_folders narrows the scan to
 * adoptable folders, keyed by lower-cased name, and find_recognizable_addons passes those names to
 * next_entry_download_folders. The candidates are ordered with sort_by_count_desc, and each one
 * claims its folders in turn. marker_download picks each winner's marker, dismissal_key drops the
 * dismissed proposals, and the rest are reordered by name.
 */
#include "core/adoption.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/addons/sources.h"
#include "core/mpq/load_order.h"
#include "core/text.h"

namespace tarnwick::core {
namespace {

// Lower-cased name to the hand-installed folder that may be adopted; a later
// folder of the same lower-cased name replaces an earlier one.
using CandidateFolders = std::map<std::string, const InstalledFolder*>;

// A folder without a `.toc`, or one already carrying a marker, is passed over. So is a folder the
// archives report as Present; any other answer from archives_hold_addon keeps it.
CandidateFolders candidate_folders(const AddonScan& scan) {
  CandidateFolders folders;
  for (const auto& folder : scan.folders) {
    if (!folder.toc || folder.marker) continue;
    if (mpq::archives_hold_addon(scan.archives.get(), scan.complete, folder.name) == mpq::AddonHeld::Present) continue;
    folders[lower_unicode(folder.name)] = &folder;
  }
  return folders;
}

// The download whose stated folder versions all match the installed `.toc`
// versions, checking the most folders (the first of equals); else the first.
const Download& marker_download(const Entry& entry, const CandidateFolders& folders) {
  // Only folders with a stated version add to the score, so a download stating none still
  // qualifies, with score 0. The strict > keeps the first of equal scores: download A (no
  // versions) and download B (two matching versions) give B.
  const Download* best = nullptr;
  std::size_t best_score = 0;
  for (const auto& download : entry.downloads) {
    std::size_t score = 0;
    bool qualifies = true;
    for (const auto& folder : download.folders) {
      if (!folder.version) continue;
      const auto found = folders.find(lower_unicode(folder.name));
      const Toc* toc = found == folders.end() || !found->second->toc ? nullptr : &*found->second->toc;
      // A versioned folder that is not a candidate, or whose `.toc` has no version or a different
      // one, disqualifies the whole download.
      if (toc == nullptr || toc->version != folder.version) {
        qualifies = false;
        break;
      }
      ++score;
    }
    if (qualifies && (best == nullptr || score > best_score)) {
      best = &download;
      best_score = score;
    }
  }
  return best != nullptr ? *best : entry.downloads.front();
}

}  // namespace

// Lower-casing and sorting make the key the same whatever the casing or order of the proposal's
// folders.
DismissalKey dismissal_key(const RecognizedAddon& addon) {
  DismissalKey key;
  key.reserve(addon.folders.size());
  for (const auto& folder : addon.folders) key.push_back(lower_unicode(folder));
  std::sort(key.begin(), key.end());
  return key;
}

std::vector<RecognizedAddon> find_recognizable_addons(const AddonScan& scan, std::span<const Entry> entries,
                                                      const std::set<DismissalKey>& dismissed) {
  const CandidateFolders folders = candidate_folders(scan);
  std::set<std::string> names;
  for (const auto& [name, folder] : folders) names.insert(name);

  std::vector<RecognitionCandidate> candidates;
  std::size_t position = 0;
  while (auto candidate = next_entry_download_folders(entries, names, position)) {
    candidates.push_back(std::move(*candidate));
  }
  sort_by_count_desc(candidates);

  std::set<std::string> claimed;
  std::vector<RecognizedAddon> proposals;
  for (const auto& candidate : candidates) {
    // candidate.folders are keys of `folders` (they are looked up with at below), so claims
    // compare lower-cased names. The first candidate in sorted order to take a folder wins it.
    if (std::ranges::any_of(candidate.folders, [&](const std::string& n) { return claimed.contains(n); })) continue;
    claimed.insert(candidate.folders.begin(), candidate.folders.end());
    const Download& download = marker_download(*candidate.entry, folders);
    RecognizedAddon proposal{candidate.entry->name, Marker{download.source, download.name, download.url}, {}};
    for (const auto& name : candidate.folders) proposal.folders.push_back(folders.at(name)->name);
    // The dismissal is checked after claiming, so a dismissed proposal still keeps its folders
    // from later candidates that share them.
    if (!dismissed.contains(dismissal_key(proposal))) proposals.push_back(std::move(proposal));
  }

  // Each name carries its claim index, so proposals with equal names can keep their claim order
  // when sorted.
  std::vector<std::pair<std::string, std::size_t>> order;
  order.reserve(proposals.size());
  for (std::size_t i = 0; i < proposals.size(); ++i) order.emplace_back(lower_unicode(proposals[i].name), i);
  sort_named_indices(order);
  std::vector<RecognizedAddon> shown;
  shown.reserve(proposals.size());
  for (const auto& [name, index] : order) shown.push_back(std::move(proposals[index]));
  return shown;
}

}  // namespace tarnwick::core
