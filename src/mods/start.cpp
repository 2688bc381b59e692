/*
 * Starts mod install, update and repair jobs from the Mods page state. Each start passes
 * mod_job_context first, then clears the page's open questions and notices and records the job in
 * page.job. With an archive look, start_mod_job stores a PendingInstall and returns the prepare
 * task; continue_mod_install later takes that record, moves its prepared downloads out and passes
 * it to start_put_job, which builds the PutRelease job. Without a look, start_mod_job calls
 * start_put_job at once. The other functions derive the inputs, texts and lookups that the starts
 * and the views use.
 */
#include "src/mods/start.h"

#include "core/mods/files.h"
#include "core/mods/release_facts.h"
#include "platform/log.h"
#include "src/i18n.h"
#include "src/mods/job_tasks.h"
#include "src/patches/installed_mods.h"
#include "core/patches/scan.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

// Returns a function-local static empty vector when no list was given, so callers can walk the
// result without a null check, and the reference stays valid after the call.
const std::vector<core::mods::Mod>& list_of(const ModJobInputs& inputs) {
  static const std::vector<core::mods::Mod> none;
  return inputs.list ? *inputs.list : none;
}

}  // namespace

// The silent refusals come first, so the toast only appears when a job could otherwise have
// started. When the slot holds no HTTP client, its error text is shown in the toast.
std::optional<ModJobContext> mod_job_context(const std::optional<ModJob>& job,
                                             const std::optional<core::ClientIdentity>& identity, bool game_running,
                                             const WebClientSlot& web, Toasts& toasts, std::string_view mod_name) {
  if (!identity || game_running || job) return std::nullopt;
  if (!web) {
    push_error_toast(toasts, message_text_with("mods-could-not-download",
                                               {{"name", std::string(mod_name)}, {"error", web.error()}}));
    return std::nullopt;
  }
  return ModJobContext{*identity, *web};
}

// Both texts take the mod's name and the release's version; `update` only chooses the
// updating/updated pair over the installing/installed pair.
ModJobTexts install_texts(const core::mods::Mod& mod, const core::mods::Release& release, bool update) {
  const MessageArgs args{{"name", mod.name}, {"version", release.version}};
  if (update) return {message_text_with("mods-updating", args), message_text_with("mods-updated", args)};
  return {message_text_with("mods-installing", args), message_text_with("mods-installed", args)};
}

ModJobTexts repair_texts(const core::mods::Mod& mod) {
  const MessageArgs args{{"name", mod.name}};
  return {message_text_with("mods-repairing", args), message_text_with("mods-repaired", args)};
}

std::optional<core::mods::Release> repair_release(const std::vector<core::mods::Release>& releases,
                                                  const core::mods::Status& status) {
  if (releases.empty()) return std::nullopt;
  if (status.release) {
    for (const auto& release : releases) {
      if (release.version == *status.release) return release;
    }
  }
  return releases.front();
}

bool wants_archive_look(const ModsState& page, const ReleasePatchCheck& check, const core::mods::Mod& mod,
                        bool has_release_report) {
  // Looks only at the front release's archives, whichever release the caller goes on to install.
  return page.cache_folder && check && !mod.releases.empty() &&
         core::mods::release_has_archives(mod.releases.front()) && !has_release_report;
}

bool repair_wants_archive_look(const ModsState& page, const ReleasePatchCheck& check, const core::mods::Mod& mod,
                               const core::mods::Release& release, const core::mods::Status& status,
                               bool has_release_report) {
  if (status.release && *status.release == release.version) return false;
  return wants_archive_look(page, check, mod, has_release_report);
}

toolkit::Task<ModsMessage> start_mod_job(ModsState& page, const ModJobInputs& inputs, core::mods::Mod mod,
                                         core::mods::Release release, bool anyway,
                                         std::optional<core::Locale> instead, ModJobTexts texts,
                                         bool look_at_archives) {
  auto context = mod_job_context(page.job, inputs.identity, inputs.game_running, *inputs.web, *inputs.toasts,
                                 mod.name);
  // A refused context returns an empty task before anything in the page changes.
  if (!context) return {};
  // The folder is copied here because the identity is moved into the job further down.
  const auto folder = context->identity.folder;
  TLOG_INFO(LOG, "Installing {} {} in {}", mod.name, release.version, core::path_text(folder));
  // Any question or notice still open belongs to an earlier job, so all of them are dropped before
  // this one starts.
  page.removal_question.reset();
  page.anyway_question.reset();
  page.done_notice.reset();
  page.refusal_notice.reset();
  page.pending_install.reset();

  // `prepared` starts empty; it is filled only once the first stage has reported.
  PendingInstall pending{folder, mod, release, texts.said, texts.done, std::nullopt, anyway, instead};
  // The look is skipped unless it was asked for and both the cache folder and the patch check are
  // present; the install then runs as a single stage.
  if (!(look_at_archives && page.cache_folder && inputs.check)) {
    return start_put_job(page, std::move(*context), inputs, std::move(pending), anyway, {}, false);
  }
  // The job is recorded now so that no other start passes mod_job_context while the first stage
  // runs. The progress counts the setup steps plus the look stage, and the pending record waits
  // for the Prepared message.
  page.job = ModJob{folder, mod.id, texts.said, std::nullopt, starting_progress(release.setup.size(), true)};
  page.pending_install = std::move(pending);
  PrepareRelease job{std::move(context->identity),
                     mod,
                     std::move(release),
                     inputs.list,
                     instead,
                     inputs.check,
                     *page.cache_folder,
                     page.kept_folder,
                     ReleaseAccess{std::move(context->client), page.download_access, std::nullopt}};
  return prepare_task(std::move(job), folder, mod.id);
}

// Sets page.job again, replacing the first stage's record when one exists. The progress shows the
// look stage only when `looked_at_archives` is true.
toolkit::Task<ModsMessage> start_put_job(ModsState& page, ModJobContext context, const ModJobInputs& inputs,
                                         PendingInstall pending, bool anyway, ReleaseFiles downloads,
                                         bool looked_at_archives) {
  const auto folder = context.identity.folder;
  page.job = ModJob{folder, pending.mod.id, pending.said, std::nullopt,
                    starting_progress(pending.release.setup.size(), looked_at_archives)};
  std::vector<core::mods::Mod> alternatives;
  // The alternatives are copied out of the shared list, so the job holds its own mods instead of
  // pointers into it.
  for (const auto* other : core::mods::find_alternative_mods(list_of(inputs), pending.mod)) {
    alternatives.push_back(*other);
  }
  // Without a launch map the job gets a default Launch.
  Launch launch = inputs.launch ? launch_settings_for(*inputs.launch, folder) : Launch{};
  // The id is copied before pending.mod is moved into the job, because put_task still needs it.
  auto mod_id = pending.mod.id;
  PutRelease job{std::move(pending.mod),
                 std::move(context.identity),
                 page.kept_folder,
                 std::move(pending.release),
                 std::move(alternatives),
                 std::move(launch),
                 ReleaseAccess{std::move(context.client), page.download_access, std::nullopt},
                 std::move(downloads),
                 anyway,
                 pending.instead};
  return put_task(std::move(job), folder, std::move(mod_id), std::move(pending.done));
}

toolkit::Task<ModsMessage> continue_mod_install(ModsState& page, bool anyway, const ModJobInputs& inputs) {
  // Without a pending install there is nothing to continue, so the result is an empty task.
  if (!page.pending_install) return {};
  auto context = mod_job_context(page.job, inputs.identity, inputs.game_running, *inputs.web, *inputs.toasts,
                                 page.pending_install->mod.name);
  // A refused context leaves the pending install and the anyway question as they are, so the
  // install can still be continued later.
  if (!context) return {};
  // The record is moved out and cleared before the start, so a second continue finds nothing.
  PendingInstall pending = std::move(*page.pending_install);
  page.pending_install.reset();
  page.anyway_question.reset();
  ReleaseFiles downloads;
  bool looked = false;
  // A first stage that reported passes its downloads on to the second stage, and its look counts
  // as done in the progress.
  if (pending.prepared) {
    downloads = std::move(pending.prepared->downloads);
    looked = true;
  }
  return start_put_job(page, std::move(*context), inputs, std::move(pending), anyway, std::move(downloads), looked);
}

ReleasePatchCheck release_patch_check(const ModsState& page, const std::filesystem::path& client) {
  auto it = page.inspections.find(client);
  // The callable stays empty when the client has no inspection, or its inspection has no load
  // order; callers test it as false.
  if (it == page.inspections.end() || !it->second.inspection || !it->second.inspection->order) return {};
  // The lambda holds its own shared_ptr to the inspection, so later changes to the page's entry do
  // not affect a check already handed to a job. The owners are rebuilt from the given list on
  // every call, and a call with no conflicts gives none.
  return [inspection = it->second.inspection](const std::filesystem::path& folder,
                                              const std::vector<core::mods::Mod>& list, const core::mods::Mod& mod,
                                              const core::mods::InstallPlan& plan,
                                              const core::mods::ReleaseFacts& facts) -> std::optional<ReleaseReport> {
    const auto owners = build_mod_owners(list, folder);
    auto conflicts = check_release_against_patches(owners, mod, plan, *inspection->order, facts);
    if (!conflicts) return std::nullopt;
    return release_report_of(std::move(*conflicts));
  };
}

// `breaks` stays empty unless the analysis found that the release would break something; when it
// did, the two parts of that pair become the ReleaseBreaks.
ReleaseReport release_report_of(ReleaseConflicts conflicts) {
  ReleaseReport report{std::move(conflicts.lines), std::nullopt};
  if (conflicts.would_break) {
    report.breaks = ReleaseBreaks{std::move(conflicts.would_break->first), std::move(conflicts.would_break->second)};
  }
  return report;
}

ModJobInputs mod_job_inputs(const ModsState& page, const std::filesystem::path& client,
                            const core::ClientIdentity* identity, const LaunchMap& launch, bool game_running,
                            const WebClientSlot& web, Toasts& toasts) {
  ModJobInputs inputs;
  // The identity is taken only when its folder compares equal to `client`; otherwise it stays
  // empty, and mod_job_context then refuses the start without a toast.
  if (identity && compare_folders(identity->folder, client) == 0) inputs.identity = *identity;
  inputs.launch = &launch;
  inputs.game_running = game_running;
  inputs.web = &web;
  inputs.toasts = &toasts;
  // The list is copied into a shared snapshot, so a job keeps the list as it stood when the job
  // started.
  inputs.list = std::make_shared<const std::vector<core::mods::Mod>>(page.list.mods);
  inputs.check = release_patch_check(page, client);
  return inputs;
}

bool wants_archive_look(const ModsState& page, const std::filesystem::path& client, const core::mods::Mod& mod) {
  // True only when the client has no release report for this mod yet.
  return wants_archive_look(page, release_patch_check(page, client), mod,
                            look_up_release_report(page.conflict_reports, client, mod.id) != nullptr);
}

toolkit::Task<ModsMessage> describe_mod_job(ModsState& page, const ModJobInputs& inputs, const std::string& mod_id,
                                            bool anyway) {
  const auto* listed = mod_by_id(page.list, mod_id);
  // An unknown id, a mod with no releases, or a missing identity gives an empty task.
  if (!listed || listed->releases.empty() || !inputs.identity) return {};
  // A copy, so nothing passed on below points into page.list.
  const core::mods::Mod mod = *listed;
  const auto& client = inputs.identity->folder;
  const auto& release = mod.releases.front();
  auto texts = install_texts(mod, release, counts_as_update(page, client, mod_id));
  const auto instead = look_up_instead_locale(page, client, mod);
  const bool look = wants_archive_look(page, client, mod);
  return start_mod_job(page, inputs, mod, release, anyway, instead, std::move(texts), look);
}

bool counts_as_update(const ModsState& page, const std::filesystem::path& client, const std::string& mod_id) {
  const auto* status = look_up_status(page.statuses, client, mod_id);
  if (!status) return false;
  // With a status and no Unknown problem, the start is worded as an update. A missing status, or
  // any Unknown problem, makes it an install.
  return std::none_of(status->problems.begin(), status->problems.end(), [](const core::mods::ModProblem& p) {
    return std::holds_alternative<core::mods::problem::Unknown>(p);
  });
}

ConflictingFiles conflicting_files(const ModsState& page, const std::filesystem::path& client,
                                   const std::string& mod_id) {
  // Looks in two levels, client then mod id, and gives null when either is missing. The returned
  // pointers point into the page's maps and stay valid only until those maps change.
  auto find = [&](const ByClient<std::map<std::string, std::vector<std::string>>>& map) -> const std::vector<std::string>* {
    auto it = map.find(client);
    if (it == map.end()) return nullptr;
    auto found = it->second.find(mod_id);
    return found == it->second.end() ? nullptr : &found->second;
  };
  return ConflictingFiles{find(page.overridden), find(page.foreign)};
}

const core::mods::Mod* mod_by_id(const Mods& list, std::string_view id) {
  // A linear scan that returns the first mod with the id.
  for (const auto& mod : list.mods) {
    if (mod.id == id) return &mod;
  }
  return nullptr;
}

std::string mod_display_name(const Mods& list, const std::string& id) {
  const auto* mod = mod_by_id(list, id);
  return mod ? mod->name : id;
}

std::optional<std::string> next_mod_to_repair(const std::set<std::string>& done,
                                              const std::map<std::string, core::mods::Status>& statuses) {
  // The statuses map is ordered by id, so the result is the smallest id that qualifies. Example:
  // with done {a}, and statuses a (Missing), b (no problems) and c (Config), the result is c.
  for (const auto& [id, status] : statuses) {
    if (done.contains(id)) continue;
    const bool mendable = std::any_of(status.problems.begin(), status.problems.end(), [](const core::mods::ModProblem& p) {
      return std::holds_alternative<core::mods::problem::Unlisted>(p) ||
             std::holds_alternative<core::mods::problem::Missing>(p) ||
             std::holds_alternative<core::mods::problem::Changed>(p) ||
             std::holds_alternative<core::mods::problem::NotSetUp>(p) ||
             std::holds_alternative<core::mods::problem::Config>(p);
    });
    if (mendable) return id;
  }
  return std::nullopt;
}

}  // namespace tarnwick
