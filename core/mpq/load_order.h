#pragma once
// A client's archive index: for every file print of its loaded MPQ archives,
// the archive that provides it (the first in load order) and whether that
// archive deletes the file rather than providing it. Built once by the patch
// inspection and then shared read-only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/mpq/hash.h"

namespace tarnwick::core::mpq {

struct PrintHash {
  std::size_t operator()(const Print& p) const noexcept {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(p.hash_a) << 32) | p.hash_b);
  }
};

// One archive of a load order. Place 0 wins over every later archive.
struct LoadedArchive {
  std::string path;  // relative to the client folder, as the caller gave it
  std::uint32_t rank = 0;
  bool stock = false;  // one of the archives the game ships
};

// What the index knows of one file print.
struct IndexEntry {
  std::uint32_t place = 0;  // position in `archives` of the archive that provides the file
  bool deleted = false;     // that archive holds a delete marker for the file
};

struct LoadOrder {
  std::vector<LoadedArchive> archives;
  std::unordered_map<Print, IndexEntry, PrintHash> index;
};

// Whether the game's own archives hold an addon's `.toc`.
enum class AddonHeld : std::uint8_t { Absent, Present, Undecided };

// Looks up `Interface\AddOns\<name>\<name>.toc` (any case, either separator).
// Present when a loaded archive provides it; otherwise Absent when the order
// covers every archive of the client (`complete`), else Undecided. Without an
// order: Undecided.
AddonHeld archives_hold_addon(const LoadOrder* order, bool complete, std::string_view name);

}  // namespace tarnwick::core::mpq
