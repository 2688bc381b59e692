#pragma once
// The Mods page's state: the mods list, what each client's mods check found,
// the one mod job under way, the page's questions and notes, and the folders
// and access its jobs need; with the page's messages and the lookups the
// views and the handler read it through.
#include <cstdint>
#include <expected>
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
#include "core/mods/status.h"
#include "src/config.h"
#include "src/mods/job.h"
#include "src/mods/prepared.h"
#include "src/net/github.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace core::patches {
struct PatchInspection;
}

using core::mods::Mods;

// What one mods check of a client found, by mod id.
struct ClientMods {
  // Mods present in the client, installed here or recognised as installed by hand.
  std::map<std::string, core::mods::Status> statuses;
  // Files of the newest release that are present and belong to something else.
  std::map<std::string, std::vector<std::string>> overridden;
  // Mods that can't go into this client.
  std::set<std::string> unavailable;
  // Files standing in the mod's way that belong to something else.
  std::map<std::string, std::vector<std::string>> foreign;
  // The client's languages the newest release doesn't come in.
  std::map<std::string, std::vector<core::Locale>> missing_languages;
  bool operator==(const ClientMods&) const = default;
};

// What is known of a mod's clashes with one client's patches: what the
// client's archives override of the installed mod, and what looking at the
// archives of the release on offer found.
struct ConflictReport {
  std::vector<std::string> installed;
  std::optional<ReleaseReport> release;
  bool operator==(const ConflictReport&) const = default;
};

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
  bool operator==(const RemovalQuestion&) const = default;
};
struct AnywayQuestion {
  std::filesystem::path client;
  std::string mod_id;
  bool operator==(const AnywayQuestion&) const = default;
};

// A client's finished patch inspection, shared read-only, with the locale it was made for.
struct ClientInspection {
  std::shared_ptr<const core::patches::PatchInspection> inspection;
  core::Locale locale = core::Locale::enUS;
};

template <class V>
using ByClient = std::map<std::filesystem::path, V, FolderLess>;
using ClientSet = std::set<std::filesystem::path, FolderLess>;

struct ModsState {
  Mods list;  // only the mods for every platform or for Windows
  std::optional<std::string> fetch_error;
  ByClient<std::map<std::string, core::mods::Status>> statuses;
  ByClient<std::map<std::string, std::vector<std::string>>> overridden;
  ByClient<std::set<std::string>> unavailable;
  ByClient<std::map<std::string, std::vector<std::string>>> foreign;
  ByClient<std::map<std::string, std::vector<core::Locale>>> missing_languages;
  // The language picked on a card for a mod whose newest release lacks one of the client's.
  ByClient<std::map<std::string, core::Locale>> instead_choices;
  // The mods checks under way: true when asked for again while it runs.
  ByClient<bool> checks;
  // Clients whose patches are being looked at; kept in step by the update loop.
  ClientSet patch_looks;
  std::optional<ModJob> job;
  ByClient<std::map<std::string, ConflictReport>> conflict_reports;
  // Kept by the update loop.
  ByClient<ClientInspection> inspections;
  // The count of patch looks of each client's installed mods; the latest one's result counts.
  ByClient<std::uint64_t> look_generations;
  std::optional<std::filesystem::path> cache_folder;  // the patch-facts cache
  std::optional<PendingInstall> pending_install;
  std::optional<ModJob> refusal_notice;  // `said` the note, `detail` the reason
  std::optional<RemovalQuestion> removal_question;
  std::optional<AnywayQuestion> anyway_question;
  std::optional<std::filesystem::path> set_aside_question;
  // Clients that gained a language, with the mods already repaired for it.
  ByClient<std::set<std::string>> language_came;
  std::optional<ModJob> done_notice;
  // Release downloads through the GitHub token, when one is known.
  std::optional<net::GitHubCredentials> download_access;
  std::optional<std::filesystem::path> kept_folder;  // the kept copies of release downloads
};
using ModsPage = ModsState;

namespace mods_msg {
// A mods check of a client ended; the error text when the check job itself failed.
struct Checked {
  std::expected<ClientMods, std::string> result;
  std::filesystem::path client;
};
// A client's mods found elsewhere (the read before a torrent check); no check bookkeeping.
struct Statuses {
  ClientMods result;
  std::filesystem::path client;
};
// The card's link to the mod's source page.
struct Open {
  std::string target;
};
// Opening something failed: the text to show.
struct Failed {
  std::string text;
};
struct Install {
  std::string mod_id;
};
struct InstallAnyway {};
struct CancelAnyway {};
struct ChooseLanguage {
  core::Locale locale = core::Locale::enUS;
  std::string mod_id;
};
struct Repair {
  std::string mod_id;
};
struct AskRemove {
  std::string mod_id;
};
struct DeleteSettings {
  bool checked = false;
};
struct Remove {};
struct CancelRemove {};
struct Dismiss {};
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
// The look of a client's installed mods against its patches ended.
struct PatchesChecked {
  std::uint64_t generation = 0;
  std::map<std::string, ConflictReport> reports;
  std::filesystem::path client;
};
// The end of an install's second stage or of a removal: the done text, or the error text.
struct JobDone {
  std::filesystem::path client;
  std::string mod_id;
  std::expected<std::string, std::string> outcome;
};
struct OpenData {};
struct AskSetAside {};
struct ConfirmSetAside {};
struct CancelSetAside {};
// The end of setting files aside: how many, or the error text.
struct SetAsideDone {
  std::expected<std::uint64_t, std::string> outcome;
  std::filesystem::path client;
};
}  // namespace mods_msg
using ModsMessage =
    std::variant<mods_msg::Checked, mods_msg::Statuses, mods_msg::Open, mods_msg::Failed, mods_msg::Install,
                 mods_msg::InstallAnyway, mods_msg::CancelAnyway, mods_msg::ChooseLanguage, mods_msg::Repair,
                 mods_msg::AskRemove, mods_msg::DeleteSettings, mods_msg::Remove, mods_msg::CancelRemove,
                 mods_msg::Dismiss, mods_msg::JobProgress, mods_msg::Prepared, mods_msg::PatchesChecked,
                 mods_msg::JobDone, mods_msg::OpenData, mods_msg::AskSetAside, mods_msg::ConfirmSetAside,
                 mods_msg::CancelSetAside, mods_msg::SetAsideDone>;

// Stores a finished check of a client: its five parts replace the client's old ones.
void build_mod_states(ModsState& page, const std::filesystem::path& client, ClientMods mods);

// The mod's status in the client; none when the client or the mod has no entry.
const core::mods::Status* look_up_status(const ByClient<std::map<std::string, core::mods::Status>>& statuses,
                                         const std::filesystem::path& client, const std::string& mod_id);
// The mod's paths in `overridden` or `foreign`; empty without an entry.
const std::vector<std::string>& look_up_mod_paths(const ByClient<std::map<std::string, std::vector<std::string>>>& paths,
                                                  const std::filesystem::path& client, const std::string& mod_id);
// The release part of the mod's conflict report in the client, if any.
const ReleaseReport* look_up_release_report(const ByClient<std::map<std::string, ConflictReport>>& reports,
                                            const std::filesystem::path& client, const std::string& mod_id);
// The language the card offers to install in place of a missing one: the
// user's pick, else enUS or the first language the newest release comes in;
// none when the mod lacks none of the client's languages.
std::optional<core::Locale> look_up_instead_locale(const ModsState& page, const std::filesystem::path& client,
                                                   const core::mods::Mod& mod);
// The client's archives no mod present in it accounts for, each as its
// names, sorted; none while its patches are looked at or before its first
// mods check and patch inspection have ended.
std::optional<std::vector<std::vector<std::string>>> find_unrecognised_archives(const ModsState& page,
                                                                                 const std::filesystem::path& client);

// Starts the mods check of a client: nothing while a mod job works on it;
// a request while its check runs folds into one further check.
toolkit::Task<ModsMessage> start_mods_check(ModsState& page, const std::filesystem::path& client);

// A language download into the client ended: its next checks repair the
// mods that lack files, one per check.
void mark_language_came(ModsState& page, const std::filesystem::path& client);

// Whether the Mods page holds a client back from starting: a mod job of that
// client runs, or one of its mods has a problem other than Unchecked and Unknown.
bool is_client_busy(const ModsState& page, const std::filesystem::path& client);

}  // namespace tarnwick
