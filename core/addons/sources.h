#pragma once
// Which download of a catalog entry is used, remembered source choices, and
// the catalog lookups that the recognition of hand-installed addons needs.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog.h"

namespace tarnwick::core {

// The key under which a source choice is remembered: the first download's
// folder names, lower-cased, sorted byte-wise, without repeats, joined with
// '/' ('Foo_Options' and 'Foo' give 'foo/foo_options'). Empty without one.
std::string download_folder_key(std::span<const Download> downloads);

// Sets every entry's picked source from the settings map (entry key to source
// id), replacing any earlier pick.
void apply_source_choices(std::span<Entry> entries, const std::map<std::string, std::string>& sources);

// The entry's chosen download: the first of the picked source, else the
// first one; none without downloads.
const Download* chosen_download(const Entry& entry);

// The source with that id, or none.
const Source* find_catalog_source(std::span<const Source> sources, std::string_view id);

// The folders of the entry's chosen download; empty without downloads.
std::span<const Folder> lookup_named_record(const Entry& entry);

// A catalog entry that may account for hand-installed folders.
struct RecognitionCandidate {
  const Entry* entry = nullptr;
  std::vector<std::string> folders;  // lower-cased, sorted, without repeats
};

// The next entry, from `position` on, whose chosen download's folder names
// (lower-cased) are all in `names`; none at the end. `position` moves past
// what was looked at.
std::optional<RecognitionCandidate> next_entry_download_folders(std::span<const Entry> entries,
                                                                const std::set<std::string>& names,
                                                                std::size_t& position);

// Sorts (text, position) pairs by text byte-wise, then by position.
void sort_named_indices(std::vector<std::pair<std::string, std::size_t>>& pairs);

// More folders first; equal counts keep their order.
void sort_by_count_desc(std::vector<RecognitionCandidate>& candidates);

}  // namespace tarnwick::core
