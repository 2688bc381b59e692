#pragma once
// The patch scan of one client: which archives the game loads, grouped and
// ranked by load slot, which lie there unloaded and why, which could not be
// read, the resolved load order with every loaded archive's facts (from the
// patch-facts cache while it matches, else read and cached), the needs only a
// set-aside archive would meet, and the archive names that differ only in
// case. Progress goes to a sink while the scan runs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/locale.h"
#include "core/mpq/load_order.h"
#include "core/patches/listing.h"
#include "core/patches/set_aside.h"

namespace tarnwick::core::patches {

// The loaded archives of one load slot.
struct RankGroup {
  std::vector<std::string> names;  // bytewise ascending
  std::uint32_t rank = 0;          // a base archive's priority, else 64, 65, … in slot order
  bool operator==(const RankGroup&) const = default;
};

struct Elapsed {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
  bool operator==(const Elapsed&) const = default;
};

namespace progress {
// The archive is about to be looked at.
struct Looking {
  bool operator==(const Looking&) const = default;
};
// Every 200th file read inside the archive.
struct Reading {
  std::uint64_t reads = 0;
  bool operator==(const Reading&) const = default;
};
enum class Outcome : std::uint8_t { FromCache, Read, Failed };
struct Looked {
  Outcome outcome = Outcome::Read;
  bool operator==(const Looked&) const = default;
};
}  // namespace progress

using ProgressKind = std::variant<progress::Looking, progress::Reading, progress::Looked>;

struct InspectionProgress {
  std::string name;
  Elapsed elapsed;
  ProgressKind kind;
  std::uint64_t index = 0;  // 1-based number of the archive within the scan
  std::uint64_t total = 0;  // archives named in the groups
  bool operator==(const InspectionProgress&) const = default;
};

// More than 2 seconds since the scan began.
inline bool is_slow(const Elapsed& e) { return e.seconds > 2 || (e.seconds == 2 && e.nanos > 0); }

struct PatchInspection {
  std::vector<RankGroup> groups;     // descending rank
  std::vector<AsideEntry> aside;     // by name, bytewise
  std::shared_ptr<const mpq::LoadOrder> order;
  std::vector<std::pair<std::string, std::string>> unreadable;  // name, error text; by name
  std::vector<UnmetNeed> unmet;
  std::vector<ListedArchive> listed;  // the listing the scan started from
  // Every loaded archive was read: false when one could not be opened.
  bool complete = true;
  // Archive names of every Data variant equal ignoring ASCII case, each group
  // in byte order, groups by their first name.
  std::vector<std::vector<std::string>> twins;
};

using ProgressSink = std::function<void(InspectionProgress)>;
using ErrorText = std::function<std::string(const Error&)>;

// The whole scan; blocking. The listing failing gives its error text.
std::expected<PatchInspection, std::string> inspect_client_patches(const std::filesystem::path& client, Locale locale,
                                                                   const std::filesystem::path& cache_root,
                                                                   const ProgressSink& progress,
                                                                   const ErrorText& error_text);

// The first 8 bytes of the SHA-256 of the sorted distinct prints (A then B,
// each 4 bytes little-endian) as 16 lowercase hex digits, after the locale
// code and ":".
std::string known_names_pool(std::string_view locale_code, std::vector<mpq::Print> prints);

}  // namespace tarnwick::core::patches
