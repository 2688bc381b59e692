#pragma once
// The Mods page as far as the application loop touches it: the mods list,
// the page's state inside the Clients page, its messages and the checks it
// starts. The page itself fills these in.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/locale.h"
#include "src/config.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace core::patches {
struct PatchInspection;
}

// One mod of the mods list.
struct ModRecord {
  std::string name;
  std::vector<std::string> platforms;
  bool operator==(const ModRecord&) const = default;
};

// The mods list.
struct Mods {
  std::vector<ModRecord> mods;
  std::uint32_t version = 2;
  bool operator==(const Mods&) const = default;
};

// A mod's problems as the mods check finds them.
enum class ModProblem : std::uint8_t { Unchecked, Unknown, Unlisted, Missing, Changed, NotSetUp, Config };

// The mod job under way: the client folder and the mod it concerns.
struct ModJob {
  std::filesystem::path folder;
  std::string mod;
  std::string text;  // "Installing …", shown in the list of work under way
};

namespace mods_msg {
// The state of every listed mod in a client.
struct Checked {
  std::filesystem::path folder;
  std::map<std::string, std::vector<ModProblem>> states;
};
// What the client's patches override of its installed mods.
struct ConflictsChecked {
  std::filesystem::path folder;
  std::uint64_t serial = 0;
  std::map<std::string, std::vector<std::string>> findings;
};
struct OpenFailed {
  std::string text;
};
}  // namespace mods_msg
using ModsMessage = std::variant<mods_msg::Checked, mods_msg::ConflictsChecked, mods_msg::OpenFailed>;

struct ModsState {
  Mods list;
  std::filesystem::path patch_cache;
  std::filesystem::path mods_folder;
  std::optional<ModJob> job;
  std::map<std::filesystem::path, std::map<std::string, std::vector<ModProblem>>, FolderLess> statuses;
  std::map<std::filesystem::path, std::map<std::string, std::vector<std::string>>, FolderLess> conflict_findings;
  std::map<std::filesystem::path, std::pair<std::shared_ptr<const core::patches::PatchInspection>, core::Locale>, FolderLess>
      conflict_basis;
  std::map<std::filesystem::path, std::set<std::string>, FolderLess> noted;
  // The last mods-list fetch error, kept only while no mods list is held.
  std::optional<std::string> mods_fetch_error;
  // The mods checks under way, by client folder: set when the check was asked
  // for again while it ran.
  std::map<std::filesystem::path, bool, FolderLess> running_checks;
  // Patch-conflict checks started per client folder; the latest one's result counts.
  std::map<std::filesystem::path, std::uint64_t, FolderLess> conflict_checks;
};

// Drops what the Mods page noted about a folder's mods.
void forget_mod_notes(ModsState& mods, const std::filesystem::path& folder);

// Starts the check of a client's installed mods; no task until the Mods page lands.
toolkit::Task<ModsMessage> start_mods_check(ModsState& mods, const std::filesystem::path& folder);

// Starts the check of a client's mods against its patches: counts it, so
// that only the latest check's result counts. No job until the Mods page lands.
toolkit::Task<ModsMessage> start_patch_conflict_check(ModsState& mods, const std::filesystem::path& folder);

// Whether the Mods page holds a client back from starting: a mod job of that
// client runs, or one of its mods has a problem other than Unchecked and Unknown.
bool is_client_busy(const ModsState& mods, const std::filesystem::path& folder);

}  // namespace tarnwick
