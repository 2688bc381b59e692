#pragma once
// The order in which the game loads a client's MPQ archives: whether and in
// which slot it loads an archive, which archives it ships, the loaded
// archives in load order with the index of which archive provides each file
// print (the first in order, or its delete marker hiding the file from every
// later archive), and what the changed table rows and models of the archives
// the game does not ship need. Built once per client and then shared
// read-only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/locale.h"
#include "core/mpq/facts.h"
#include "core/mpq/hash.h"

namespace tarnwick::core::mpq {

struct PrintHash {
  std::size_t operator()(const Print& p) const noexcept {
    return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(p.hash_a) << 32) | p.hash_b);
  }
};

// An archive's place in the game's loading scheme. Slots are ordered by
// alternative in the order below, then Base by priority and Numbered by key
// (bytewise).
struct ArchiveSlot {
  // One of the ten base archives; a higher priority loads earlier.
  struct Base {
    std::uint32_t priority;  // no initialiser: the variant default-constructs this while ArchiveSlot is incomplete
    auto operator<=>(const Base&) const = default;
  };
  // patch-<locale>.MPQ in Data/<locale>.
  struct LocalePatch {
    auto operator<=>(const LocalePatch&) const = default;
  };
  // patch.MPQ in Data.
  struct Patch {
    auto operator<=>(const Patch&) const = default;
  };
  // patch-X.MPQ in Data or patch-<locale>-X.MPQ in Data/<locale>, X one
  // character; the key is the whole path folded to lower case with '\'.
  struct Numbered {
    std::string key;
    auto operator<=>(const Numbered&) const = default;
  };
  // Every other path: the game does not load it.
  struct NotLoaded {
    auto operator<=>(const NotLoaded&) const = default;
  };
  std::variant<Base, LocalePatch, Patch, Numbered, NotLoaded> value;
  auto operator<=>(const ArchiveSlot&) const = default;
  bool operator==(const ArchiveSlot&) const = default;
  bool loaded() const { return !std::holds_alternative<NotLoaded>(value); }
};

// `path` is relative to the client folder, with '\' or '/' between parts.
ArchiveSlot archive_slot(std::string_view path, Locale locale);
// Whether the game ships the archive (one of its sixteen archive names).
bool is_stock_archive(std::string_view path, Locale locale);
// The ranks the scan gives archives: nothing for an archive the game does not
// load; base archives their priority (49 to 40); every other slot, in slot
// order, the next value of a counter from 64, so patches rank above bases.
std::vector<std::optional<std::uint32_t>> rank_archives(std::span<const std::string> paths, Locale locale);

using SharedFacts = std::shared_ptr<const Facts>;

// One archive of a load order. Place 0 wins over every later archive.
struct LoadedArchive {
  std::string path;  // relative to the client folder, as the caller gave it
  ArchiveSlot slot;  // Base with the rank as priority for a path not loaded
  SharedFacts facts;
  std::uint32_t rank = 0;
  bool stock = false;  // one of the archives the game ships
};

// What the index knows of one file print.
struct IndexEntry {
  std::uint32_t place = 0;  // position in `archives` of the archive that provides the file
  bool deleted = false;     // that archive holds a delete marker for the file
};

using PrintIndex = std::unordered_map<Print, IndexEntry, PrintHash>;

enum class OwnerKind : std::uint8_t { DisplayTable, ModelFile };

// One file that a changed table row or a model of an archive needs.
struct Need {
  std::optional<std::string> owner_name;  // the table file's name; none for a model
  std::vector<Print> candidates;          // met when any of them is provided
  std::optional<std::string> name;        // the first candidate's name, kept only when unmet
  std::uint32_t place = 0;                // the archive whose table or model has the need
  Print owner;                            // the table file's or the model's print
  OwnerKind owner_kind = OwnerKind::DisplayTable;
  bool met = false;
  bool operator==(const Need&) const = default;
};

struct LoadOrder {
  std::vector<LoadedArchive> archives;  // in load order
  std::vector<Need> needs;
  PrintIndex index;  // every print of any archive's files
  Locale locale = Locale::enUS;
};

// An archive handed to resolve_load_order, with the rank the scan gave it.
struct RankedArchive {
  std::string path;
  SharedFacts facts;
  std::uint32_t rank = 0;
};

// Sorts by rank (descending), then path (bytewise), builds the index and the
// needs. The facts are shared, never copied.
LoadOrder resolve_load_order(std::span<const RankedArchive> archives, Locale locale);

enum class ProviderState : std::uint8_t { Provided, Deleted, NoProvider };

struct Provider {
  std::uint32_t place = 0;  // meaningless for NoProvider
  ProviderState state = ProviderState::NoProvider;
};

// An order with other archives merged in (a mod release over a client): the
// prints the added archives list, and for each place of the base order its
// place in the view, or none when the view leaves that archive out.
struct ProviderOverlay {
  std::unordered_set<Print, PrintHash> added_prints;
  std::vector<std::optional<std::uint32_t>> places;
};

// What find_provider looks in: the archives in order with the index of a
// load order over them (plain), or of a base order with an overlay.
struct ProviderView {
  std::span<const LoadedArchive> archives;
  const PrintIndex* index = nullptr;
  const ProviderOverlay* overlay = nullptr;
};

ProviderView plain_view(const LoadOrder& order);
Provider find_provider(const ProviderView& view, Print print);
// Provided by an archive inside the view: the file is available.
bool is_available(const ProviderView& view, Provider provider);

// Whether the game's own archives hold an addon's `.toc`.
enum class AddonHeld : std::uint8_t { Absent, Present, Undecided };

// Looks up `Interface\AddOns\<name>\<name>.toc` (any case, either separator).
// Present when a loaded archive provides it; otherwise Absent when the order
// covers every archive of the client (`complete`), else Undecided. Without an
// order: Undecided.
AddonHeld archives_hold_addon(const LoadOrder* order, bool complete, std::string_view name);

}  // namespace tarnwick::core::mpq
