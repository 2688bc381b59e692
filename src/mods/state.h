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
#include "core/mods/list.h"
#include "src/config.h"
#include "src/mods/job.h"
#include "src/mods/prepared.h"
#include "src/net/github.h"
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

// An install waiting between its two stages.
struct PendingInstall {
  std::filesystem::path client;
  core::mods::Mod mod;
  core::mods::Release release;
  std::string said;
  std::string done;
  std::optional<PreparedRelease> prepared;  // none until the first stage has reported
  bool anyway = false;
  std::optional<core::Locale> instead;
};

// The card's open questions.
struct RemovalQuestion {
  std::filesystem::path client;
  std::string mod_id;
  bool delete_settings = false;
};
struct AnywayQuestion {
  std::filesystem::path client;
  std::string mod_id;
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
// A mod job's progress item.
struct JobProgress {
  std::filesystem::path client;
  std::string mod_id;
  ModJobStep step;
};
// The end of an install's first stage.
struct Prepared {
  std::expected<PreparedRelease, std::string> result;
  std::filesystem::path client;
  std::string mod_id;
};
// The end of an install's second stage or of a removal: the done text, or the error text.
struct JobDone {
  std::filesystem::path client;
  std::string mod_id;
  std::expected<std::string, std::string> outcome;
};
// The end of setting files aside: how many, or the error text.
struct SetAsideDone {
  std::expected<std::uint64_t, std::string> outcome;
  std::filesystem::path client;
};
}  // namespace mods_msg
using ModsMessage = std::variant<mods_msg::Checked, mods_msg::ConflictsChecked, mods_msg::OpenFailed,
                                 mods_msg::JobProgress, mods_msg::Prepared, mods_msg::JobDone,
                                 mods_msg::SetAsideDone>;

struct ModsState {
  Mods list;
  std::filesystem::path patch_cache;
  std::optional<std::filesystem::path> kept_folder;  // the kept copies of release downloads
  std::optional<ModJob> job;
  std::optional<PendingInstall> pending_install;
  std::optional<ModJob> refusal_notice;
  std::optional<ModJob> done_notice;
  std::optional<RemovalQuestion> removal_question;
  std::optional<AnywayQuestion> anyway_question;
  // Release downloads through the GitHub token, when one is known.
  std::optional<net::GitHubCredentials> download_access;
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
