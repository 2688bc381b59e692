/*
 * Keeps an archive's hash-table entries as a vector sorted by print, so that a print is found by
 * binary search. build_entry_index fills it from the hash and block tables, and follow_lookup
 * later overwrites one entry with what a read by that name finds. find relies on the order and on
 * there being one entry per print.
 */
#include "core/mpq/entry_index.h"

#include <algorithm>

namespace tarnwick::core::mpq {

// Binary search for the first entry not below `print`; an empty index, or a nearest entry with
// another print, gives null.
const IndexedFile* EntryIndex::find(Print print) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), print,
                             [](const auto& entry, Print p) { return entry.first < p; });
  if (it == entries.end() || it->first != print) return nullptr;
  return &it->second;
}

IndexedFile* EntryIndex::find(Print print) {
  // The non-const overload reuses the const search; the pointer it gives points into this index's
  // own vector.
  return const_cast<IndexedFile*>(static_cast<const EntryIndex&>(*this).find(print));
}

std::optional<IndexedFile> find_by_name(const EntryIndex& index, const MpqArchive& archive, std::string_view name) {
  const IndexedFile* file = index.find(hash_mpq_name(name));
  if (!file) return std::nullopt;
  const auto entry = find_mpq_entry(archive, name);
  // When the archive's own lookup finds no entry, the indexed entry is given back unchanged.
  if (!entry) return *file;
  return IndexedFile{entry->file_size, (entry->flags & FILE_DELETE_MARKER) != 0};
}

void follow_lookup(EntryIndex& index, const MpqArchive& archive, std::string_view name) {
  // The dereference holds because find_by_name gives nothing only when the print is missing, which
  // this condition has already ruled out.
  if (IndexedFile* file = index.find(hash_mpq_name(name))) *file = *find_by_name(index, archive, name);
}

EntryIndex build_entry_index(const MpqArchive& archive) {
  std::vector<std::pair<Print, IndexedFile>> kept;
  for (const auto& slot : archive.hash_table) {
    if (slot.block_index >= HASH_ENTRY_DELETED || slot.block_index >= archive.block_table.size()) continue;
    const auto& block = archive.block_table[slot.block_index];
    if ((block.flags & FILE_EXISTS) == 0) continue;
    kept.push_back({Print{slot.hash_a, slot.hash_b}, IndexedFile{block.file_size, (block.flags & FILE_DELETE_MARKER) != 0}});
  }
  // A stable sort keeps equal prints in table order, so the loop below, which overwrites on a
  // repeat, leaves the later slot.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  EntryIndex index;
  index.entries.reserve(kept.size());
  for (auto& entry : kept) {
    if (!index.entries.empty() && index.entries.back().first == entry.first) {
      index.entries.back() = entry;  // the later slot wins
    } else {
      index.entries.push_back(entry);
    }
  }
  return index;
}

}  // namespace tarnwick::core::mpq
