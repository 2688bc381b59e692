#pragma once
// What installing a mod release would do to a client's patches: which custom
// archives of the client it would override or be overridden by, and which
// needs of the client's archives it would leave unmet; with the small text
// operations the patch report shares.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/mods/list.h"
#include "core/mods/plan.h"
#include "core/mods/release_facts.h"
#include "core/mpq/facts.h"
#include "core/mpq/load_order.h"

namespace tarnwick {

// Who placed the files of installed mods.
struct ModOwners {
  std::map<std::string, std::string> files;  // ASCII-lower-cased client path -> mod id
  std::map<std::string, std::string> names;  // mod id -> mod name
};

struct ReleaseConflicts {
  std::vector<std::string> lines;
  std::optional<std::pair<std::string, std::string>> would_break;  // heading, details
  bool operator==(const ReleaseConflicts&) const = default;
};

// The three text arguments of an archive: whether an installed mod owns it,
// that mod's name, and the archive's name.
struct OwnerTexts {
  std::string owned;  // "yes" or "no"
  std::string owner;
  std::string archive;
};

// Tables named and other files counted, of one archive's overridden files.
struct ArchiveSummary {
  std::vector<std::string> tables;  // last path parts, in the order first met
  std::map<core::mpq::FileKind, std::uint64_t> counts;
};

std::optional<std::string> owner_mod_id(const std::map<std::string, std::string>& files, std::string_view name);
OwnerTexts describe_owner(const ModOwners& owners, std::string_view archive);
// Four names or fewer joined with "and"; more as "patches-few".
std::string join_few_names(std::span<const std::string> names);
// Sorted by their ASCII-lower-cased bytes, then joined by join_few_names.
std::optional<std::string> table_names_text(std::vector<std::string> tables);
// "2 models, 1 table and 5 textures", kinds in display order.
std::optional<std::string> kind_counts_text(const std::map<core::mpq::FileKind, std::uint64_t>& counts);
// A named table adds its last path part once; anything else counts by kind.
void tally_overridden_file(ArchiveSummary& summary, const std::optional<std::string>& name, core::mpq::FileKind kind);
// The print of "(listfile)", "(attributes)" or "(signature)", the files
// every archive may carry for itself: never reported as overridden.
bool is_internal_file(core::mpq::Print print);
// Per archive, in byte order of the names: the message `tables_id` when it
// has named tables, then `others_id` when it has counted files; `name` is the
// mod's name for the messages that take one.
std::vector<std::string> summary_texts(const std::map<std::string, ArchiveSummary>& summaries, const ModOwners& owners,
                                       std::string_view tables_id, std::string_view others_id,
                                       const std::string& name);
// The display rank of a kind: models, tables, textures, sounds, interface, world, other.
int display_rank(core::mpq::FileKind kind);

// Nothing when the plan puts no file; else the override lines and, when
// needs would break, the warning's heading and details. Reads no file.
std::optional<ReleaseConflicts> check_release_against_patches(const ModOwners& owners, const core::mods::Mod& mod,
                                                              const core::mods::InstallPlan& plan,
                                                              const core::mpq::LoadOrder& order,
                                                              const core::mods::ReleaseFacts& facts);

}  // namespace tarnwick
