#pragma once
// The files of one archive while it is inspected: each file's print with its
// block's size and whether the block is a delete marker. The table and model
// readers look a file up here before they read it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mpq/archive.h"
#include "core/mpq/hash.h"

namespace tarnwick::core::mpq {

struct IndexedFile {
  std::uint32_t file_size = 0;
  bool deleted = false;
};

// Ordered by print; one entry per print.
struct EntryIndex {
  std::vector<std::pair<Print, IndexedFile>> entries;

  const IndexedFile* find(Print print) const;
  IndexedFile* find(Print print);
  const IndexedFile* find(std::string_view name) const { return find(hash_mpq_name(name)); }
};

// Walks the hash table: keeps slots whose block index lies inside the block
// table and whose block exists; of two slots with one print the later in the
// table wins.
EntryIndex build_entry_index(const MpqArchive& archive);

// Once a file's name is known, its entry describes the block that a read of
// that name finds (the first matching slot in probe order), so that its size
// and delete mark belong to the bytes read. Nothing changes when the lookup
// finds no readable block.
void follow_lookup(EntryIndex& index, const MpqArchive& archive, std::string_view name);
// The entry of a file known by name as follow_lookup would leave it, without
// changing the index; nothing when the index doesn't list the name's print.
std::optional<IndexedFile> find_by_name(const EntryIndex& index, const MpqArchive& archive, std::string_view name);

// The problems met while reading an archive, in the order met.
using Problems = std::vector<std::string>;

// The text of a file that the index lists but the archive turns out not to
// hold when it is read by name.
inline constexpr std::string_view NOT_FOUND_TEXT = "entity not found";

}  // namespace tarnwick::core::mpq
