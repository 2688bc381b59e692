/*
 * Chooses which download of a catalog entry applies and supplies the lookups used to recognise
 * hand-installed folders. A source choice is stored under download_folder_key.
 * apply_source_choices sets picked_source from those keys, and chosen_download honours the pick or
 * falls back to the first download. lookup_named_record and next_entry_download_folders always
 * work on the chosen download, with folder names lower-cased, sorted and deduplicated.
 */
#include "core/addons/sources.h"

#include <algorithm>

#include "core/text.h"

namespace tarnwick::core {
namespace {

// unique drops only adjacent repeats, so the sort must come first; "Foo" and "FOO" collapse to one
// "foo".
std::vector<std::string> folder_names_key(std::span<const Folder> folders) {
  std::vector<std::string> names;
  names.reserve(folders.size());
  for (const auto& folder : folders) names.push_back(lower_unicode(folder.name));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

std::string download_folder_key(std::span<const Download> downloads) {
  if (downloads.empty()) return {};
  std::string key;
  // The key always comes from the first download, so it stays the same whichever download is
  // picked.
  for (const auto& name : folder_names_key(downloads.front().folders)) {
    if (!key.empty()) key.push_back('/');
    key += name;
  }
  return key;
}

void apply_source_choices(std::span<Entry> entries, const std::map<std::string, std::string>& sources) {
  for (auto& entry : entries) {
    // Cleared first, so an entry missing from the map loses any earlier pick.
    entry.picked_source.reset();
    if (sources.empty()) continue;
    const auto found = sources.find(download_folder_key(entry.downloads));
    if (found != sources.end()) entry.picked_source = found->second;
  }
}

const Download* chosen_download(const Entry& entry) {
  if (entry.downloads.empty()) return nullptr;
  if (entry.picked_source) {
    for (const auto& download : entry.downloads) {
      if (download.source == *entry.picked_source) return &download;
    }
  }
  // A picked source that no download has also falls back to the first download.
  return &entry.downloads.front();
}

const Source* find_catalog_source(std::span<const Source> sources, std::string_view id) {
  for (const auto& source : sources) {
    if (source.id == id) return &source;
  }
  return nullptr;
}

std::span<const Folder> lookup_named_record(const Entry& entry) {
  const Download* download = chosen_download(entry);
  if (download == nullptr) return {};
  return download->folders;
}

std::optional<RecognitionCandidate> next_entry_download_folders(std::span<const Entry> entries,
                                                                const std::set<std::string>& names,
                                                                std::size_t& position) {
  while (position < entries.size()) {
    // position advances before any check, so the next call resumes after a returned entry instead
    // of returning it again.
    const Entry& entry = entries[position++];
    if (names.empty()) continue;
    std::vector<std::string> folders = folder_names_key(lookup_named_record(entry));
    // Needed because all_of on an empty list is true; without this check an entry with no folders
    // would always match.
    if (folders.empty()) continue;
    const bool all_known =
        std::all_of(folders.begin(), folders.end(), [&](const std::string& n) { return names.contains(n); });
    if (all_known) return RecognitionCandidate{&entry, std::move(folders)};
  }
  return std::nullopt;
}

void sort_named_indices(std::vector<std::pair<std::string, std::size_t>>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end());
}

void sort_by_count_desc(std::vector<RecognitionCandidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.folders.size() > b.folders.size(); });
}

}  // namespace tarnwick::core
