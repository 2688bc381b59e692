#pragma once
// Starting installs, updates and repairs of a mod release from the Mods page:
// whether a job may start, the texts it shows, its record in the page, and
// whether it first looks at the release's archives (two stages) or goes
// straight to putting the files in place (one stage).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/clients/identity.h"
#include "core/mods/list.h"
#include "core/mods/status.h"
#include "src/config.h"
#include "src/errors.h"
#include "src/mods/prepare_release.h"
#include "src/mods/state.h"
#include "src/net/http.h"
#include "src/patches/conflicts.h"
#include "toolkit/task.h"

namespace tarnwick {

using LaunchMap = std::map<std::filesystem::path, Launch, FolderLess>;
using ModList = std::shared_ptr<const std::vector<core::mods::Mod>>;

// What a job takes from its start: the client's identity and the HTTP client.
struct ModJobContext {
  core::ClientIdentity identity;
  net::HttpClient client;
};

// Nothing, silently, without an identity, while the game runs or a job runs;
// nothing and the toast mods-could-not-download without an HTTP client.
std::optional<ModJobContext> mod_job_context(const std::optional<ModJob>& job,
                                             const std::optional<core::ClientIdentity>& identity, bool game_running,
                                             const WebClientSlot& web, Toasts& toasts, std::string_view mod_name);

// The start and done texts of a job.
struct ModJobTexts {
  std::string said;
  std::string done;
};
ModJobTexts install_texts(const core::mods::Mod& mod, const core::mods::Release& release, bool update);
ModJobTexts repair_texts(const core::mods::Mod& mod);

// The release a repair installs: the listed one of the installed version,
// else the newest; none without releases.
std::optional<core::mods::Release> repair_release(const std::vector<core::mods::Release>& releases,
                                                  const core::mods::Status& status);

// Whether a start looks at the release's archives first: the patch-facts
// cache is known, the client's patches were inspected (`check` given), the
// newest release brings MPQ archives and no earlier look reported on it.
bool wants_archive_look(const ModsState& page, const ReleasePatchCheck& check, const core::mods::Mod& mod,
                        bool has_release_report);
// The same for a repair: never when the installed version goes back in place.
bool repair_wants_archive_look(const ModsState& page, const ReleasePatchCheck& check, const core::mods::Mod& mod,
                               const core::mods::Release& release, const core::mods::Status& status,
                               bool has_release_report);

// Everything a start needs besides the page.
struct ModJobInputs {
  std::optional<core::ClientIdentity> identity;
  const LaunchMap* launch = nullptr;
  bool game_running = false;
  const WebClientSlot* web = nullptr;
  Toasts* toasts = nullptr;
  ModList list;              // the whole mods list
  ReleasePatchCheck check;   // the analysis over the client's patches, when inspected
};

// Starts an install, update or repair of `release`; no task when nothing starts.
toolkit::Task<ModsMessage> start_mod_job(ModsState& page, const ModJobInputs& inputs, core::mods::Mod mod,
                                         core::mods::Release release, bool anyway,
                                         std::optional<core::Locale> instead, ModJobTexts texts,
                                         bool look_at_archives);

// Starts the second stage of `pending`.
toolkit::Task<ModsMessage> start_put_job(ModsState& page, ModJobContext context, const ModJobInputs& inputs,
                                         PendingInstall pending, bool anyway, ReleaseFiles downloads,
                                         bool looked_at_archives);

// Starts the second stage of the pending install; no task without one.
toolkit::Task<ModsMessage> continue_mod_install(ModsState& page, bool anyway, const ModJobInputs& inputs);

// The analysis of a release against the client's patches as the page holds
// them: none until the client's patches have been inspected.
ReleasePatchCheck release_patch_check(const ModsState& page, const std::filesystem::path& client);
// The patch analysis's findings as the page keeps them.
ReleaseReport release_report_of(ReleaseConflicts conflicts);

// A start's inputs for the client: the identity only when it is the client's,
// the whole mods list, and the analysis over the client's patches.
ModJobInputs mod_job_inputs(const ModsState& page, const std::filesystem::path& client,
                            const core::ClientIdentity* identity, const LaunchMap& launch, bool game_running,
                            const WebClientSlot& web, Toasts& toasts);

// wants_archive_look for the client as the page knows it.
bool wants_archive_look(const ModsState& page, const std::filesystem::path& client, const core::mods::Mod& mod);

// Starts an install or update of the mod's newest release in the inputs'
// client; no task when nothing starts.
toolkit::Task<ModsMessage> describe_mod_job(ModsState& page, const ModJobInputs& inputs, const std::string& mod_id,
                                            bool anyway);

// The page holds a status for the mod in the client and it wasn't installed by hand.
bool counts_as_update(const ModsState& page, const std::filesystem::path& client, const std::string& mod_id);

// The mod's files that it would write over, and the foreign files in its way.
struct ConflictingFiles {
  const std::vector<std::string>* overridden = nullptr;
  const std::vector<std::string>* foreign = nullptr;
  bool empty() const { return (!overridden || overridden->empty()) && (!foreign || foreign->empty()); }
};
ConflictingFiles conflicting_files(const ModsState& page, const std::filesystem::path& client,
                                   const std::string& mod_id);

const core::mods::Mod* mod_by_id(const Mods& list, std::string_view id);
// The listed mod's name; the id itself when it isn't listed (any more).
std::string mod_display_name(const Mods& list, const std::string& id);

// The first mod, by id, with a problem a repair mends (Unlisted, Missing,
// Changed, NotSetUp, Config) that isn't in `done`.
std::optional<std::string> next_mod_to_repair(const std::set<std::string>& done,
                                              const std::map<std::string, core::mods::Status>& statuses);

}  // namespace tarnwick
