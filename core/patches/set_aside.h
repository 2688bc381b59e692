#pragma once
// Archives a client's Data folders hold that the game does not load (backed
// up, switched off, misnamed, or unreadable), the facts of the custom ones,
// and the needs of loaded archives that only such an archive would meet.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/locale.h"
#include "core/mpq/facts.h"
#include "core/mpq/file.h"
#include "core/mpq/findings.h"
#include "core/mpq/load_order.h"

namespace tarnwick::core::patches {

// Why an archive is not loaded.
struct SetAside {
  enum class State : std::uint8_t { BackedUp, SwitchedOff, NeverLooked, Unreadable };
  State state = State::NeverLooked;
  std::string error;  // Unreadable: why it could not be opened
  bool operator==(const SetAside&) const = default;
};

using AsideEntry = std::pair<std::string, SetAside>;

// A need of a loaded archive that only a set-aside archive meets.
struct UnmetNeed {
  std::string archive;  // the loaded archive whose file has the need
  std::string holder;   // the first set-aside archive examined that holds the file
  SetAside state;       // the holder's
  mpq::FileKind kind = mpq::FileKind::other;  // of the needing file
  bool operator==(const UnmetNeed&) const = default;
};

// Whether the archive holds a "(listfile)" that is not a delete marker.
bool has_live_listfile(const mpq::MpqArchive& archive);

enum class FactsSource : std::uint8_t { FromCache, Read };

// The scan's list of known names, made once on first need.
using KnownNames = std::function<const std::vector<std::string>&()>;

// The facts of an open archive of the client: its cache record under `pool`
// while the archive's size and time match, else inspected through `access`
// (with the known names as candidates when `extra` is given, asked for only
// then), slimmed when the game ships it, and cached. An archive without
// readable metadata is inspected and never cached.
std::pair<mpq::Facts, FactsSource> archive_facts(const mpq::ArchiveAccess& access, const std::filesystem::path& client,
                                                 const std::filesystem::path& cache_root, std::string_view name,
                                                 std::string_view pool, const KnownNames* extra, Locale locale);

// For a name the game loads in no slot: BackedUp or SwitchedOff by what
// directly follows the first ".mpq." of the file name, NeverLooked for any
// other name holding "mpq", nothing for the rest.
std::optional<SetAside> classify_set_aside(std::string_view name);

// Whether the scan looks inside: not for an unreadable archive nor for the
// locale folder's base and backup archives every client carries.
bool is_custom_set_aside(const AsideEntry& entry, Locale locale);

// The facts of the given set-aside archives (from the cache under either pool
// text, else read and cached), in the given order; one that can't be opened
// is left out with a debug line. Sends no progress.
std::vector<mpq::SetAsideArchive> examine_set_aside(std::span<const std::string> names, const std::filesystem::path& client,
                                             const std::filesystem::path& cache_root, Locale locale,
                                             std::string_view locale_pool, std::string_view known_pool,
                                             const KnownNames& known_names,
                                             const std::function<std::string(const Error&)>& error_text);

// The load order's unmet needs that a set-aside archive would meet, each with
// its first holder and that holder's state.
std::vector<UnmetNeed> make_unmet_needs(const mpq::LoadOrder& order, std::span<const mpq::SetAsideArchive> facts,
                                        std::span<const AsideEntry> aside);

}  // namespace tarnwick::core::patches
