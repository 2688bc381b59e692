/*
 * Applies the results of background mod work to the page: checks, patch looks, job progress,
 * prepared releases, finished jobs and set-asides. A finished job or set-aside forgets the
 * client's check and returns the client as the refresh, so the caller checks it again. Patch looks
 * carry a per-client generation, so only the latest result is stored. A language arriving drives
 * repairs one mod per check: each repair ends in a refresh, whose check result repairs the next
 * mod.
 */
#include "src/mods/job_results.h"

#include "core/error.h"
#include "core/patches/scan.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/i18n.h"
#include "src/mods/start.h"
#include "src/patches/installed_mods.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

bool same_folder(const fs::path& a, const fs::path& b) { return compare_folders(a, b) == 0; }

// Matching both folder and mod id keeps progress from another job off the current record.
bool is_job(const std::optional<ModJob>& job, const fs::path& client, const std::string& mod_id) {
  return job && same_folder(job->client, client) && job->mod_id == mod_id;
}

void push_failed(Toasts& toasts, const std::string& name, const std::string& error) {
  push_error_toast(toasts, message_text_with("mods-failed", {{"name", name}, {"error", error}}));
}

// A notice has no step and no steps, so it shows without a step line.
ModJob note(const fs::path& client, const std::string& mod_id, std::string said, std::optional<std::string> detail) {
  return ModJob{client, mod_id, std::move(said), std::move(detail), ModJobProgress{std::nullopt, 0, false}};
}

// A client's check maps read as not checked until its next check arrives.
void forget_check(ModsState& page, const fs::path& client) {
  page.statuses.erase(client);
  page.conflict_reports.erase(client);
}

ConflictReport conflict_report_of(ModPatchReport report) {
  // Overrides are always kept. The release part is set only when the report found conflicts.
  ConflictReport out{std::move(report.overrides), std::nullopt};
  if (report.conflicts) out.release = release_report_of(std::move(*report.conflicts));
  return out;
}

}  // namespace

toolkit::Task<ModsMessage> start_mod_patch_look(ModsState& page, const fs::path& client) {
  auto inspected = page.inspections.find(client);
  // A look needs an inspection with an order, a mods check, the cache folder, and no look already
  // held in patch_looks.
  if (inspected == page.inspections.end() || !inspected->second.inspection || !inspected->second.inspection->order) {
    return {};
  }
  auto statuses = page.statuses.find(client);
  if (statuses == page.statuses.end() || !page.cache_folder || page.patch_looks.contains(client)) return {};
  std::map<std::string, core::Locale> instead;
  // The locales used instead are gathered here, so the blocking body works only on copies and
  // never reads the page.
  for (const auto& mod : page.list.mods) {
    if (auto locale = look_up_instead_locale(page, client, mod)) instead.emplace(mod.id, *locale);
  }
  // Each start bumps the client's generation. Example: a second start makes it 2, and a late
  // result tagged 1 is then dropped.
  const std::uint64_t generation = ++page.look_generations[client];
  return run_blocking<ModsMessage>(
      [client, inspection = inspected->second.inspection, locale = inspected->second.locale,
       statuses = statuses->second, cache = *page.cache_folder, mods = page.list.mods,
       instead = std::move(instead)]() -> std::expected<std::map<std::string, ConflictReport>, std::string> {
        auto found =
            check_installed_mods_against_patches(client, mods, statuses, *inspection->order, locale, instead, cache);
        std::map<std::string, ConflictReport> reports;
        for (auto& [id, report] : found) reports.emplace(id, conflict_report_of(std::move(report)));
        return reports;
      },
      [client, generation](toolkit::Outcome<std::map<std::string, ConflictReport>> reports) -> ModsMessage {
        if (!reports) {
          TLOG_WARN(LOG, "Could not look at the mods of {} against its patches: {}", core::path_text(client),
                    reports.error());
          // A failed look still carries the latest generation, but its empty reports change no
          // stored report.
          return mods_msg::PatchesChecked{generation, {}, client};
        }
        return mods_msg::PatchesChecked{generation, std::move(*reports), client};
      });
}

ModsResult apply_mods_result(ModsState& page, mods_msg::Checked message, const ModsInputs& inputs) {
  const fs::path& client = message.client;
  if (message.result) {
    build_mod_states(page, client, std::move(*message.result));
  } else {
    // The check job itself failed: the client keeps its last result.
    TLOG_WARN(LOG, "Could not check the mods in {}: {}", core::path_text(client), message.result.error());
    push_error_toast(inputs.toasts, std::move(message.result.error()));
  }
  if (auto running = page.checks.find(client); running != page.checks.end()) {
    // A check asked for again while one ran starts now. The patch look and any repair wait for
    // that check's result.
    const bool again = running->second;
    page.checks.erase(running);
    if (again) return {std::nullopt, start_mods_check(page, client)};
  }
  auto patch_look = start_mod_patch_look(page, client);
  auto came = page.language_came.find(client);
  if (came == page.language_came.end()) return {std::nullopt, std::move(patch_look)};
  auto statuses = page.statuses.find(client);
  // language_came holds the mods already repaired for the arrived language. When none is left to
  // repair, the entry is dropped.
  const auto next = statuses == page.statuses.end() ? std::nullopt : next_mod_to_repair(came->second, statuses->second);
  if (!next) {
    page.language_came.erase(came);
    return {std::nullopt, std::move(patch_look)};
  }
  // A repair needs the client to be selected and no job running. Otherwise the entry stays for a
  // later check.
  if (!inputs.selected || !same_folder(*inputs.selected, client) || page.job) {
    return {std::nullopt, std::move(patch_look)};
  }
  came->second.insert(*next);
  TLOG_INFO(LOG, "Repairing {} in {}: a language came", *next, core::path_text(client));
  auto repair = mods_update(page, mods_msg::Repair{*next}, inputs);
  // The repair's task runs in one batch with the patch look.
  return {std::move(repair.refresh), toolkit::Task<ModsMessage>::batch_of(std::move(repair.task), std::move(patch_look))};
}

ModsResult apply_mods_result(ModsState& page, mods_msg::Statuses message, const ModsInputs&) {
  build_mod_states(page, message.client, std::move(message.result));
  return {std::nullopt, start_mod_patch_look(page, message.client)};
}

ModsResult apply_mods_result(ModsState& page, mods_msg::PatchesChecked message, const ModsInputs&) {
  auto latest = page.look_generations.find(message.client);
  // Results from an older generation, or for a client no longer inspected, are dropped.
  if (latest == page.look_generations.end() || latest->second != message.generation) return {};
  if (!page.inspections.contains(message.client)) return {};
  auto& stored = page.conflict_reports[message.client];
  for (auto& [id, report] : message.reports) {
    auto old = stored.find(id);
    // A new report without a release part keeps the release part stored earlier, such as one a
    // Prepared result stored.
    if (!report.release && old != stored.end() && old->second.release) report.release = std::move(old->second.release);
    stored.insert_or_assign(id, std::move(report));
  }
  return {};
}

ModsResult apply_mods_result(ModsState& page, mods_msg::JobProgress message, const ModsInputs&) {
  if (is_job(page.job, message.client, message.mod_id)) page.job->progress.what = std::move(message.step);
  return {};
}

ModsResult apply_mods_result(ModsState& page, mods_msg::Prepared message, const ModsInputs& inputs) {
  if (!page.pending_install) return {};
  PendingInstall pending = std::move(*page.pending_install);
  page.pending_install.reset();
  // The pending install is consumed even when the result is for another client or mod, and is then
  // gone.
  if (!same_folder(pending.client, message.client) || pending.mod.id != message.mod_id) return {};
  // The preparing record is cleared whatever the outcome.
  page.job.reset();
  if (!message.result) {
    push_failed(inputs.toasts, mod_display_name(page.list, message.mod_id), message.result.error());
    return {};
  }
  PreparedRelease& prepared = *message.result;
  const fs::path& client = message.client;
  // The release report is stored, so the card and a later Install see it.
  if (prepared.conflicts) page.conflict_reports[client][message.mod_id].release = *prepared.conflicts;
  const bool nothing_to_ask = conflicting_files(page, client, message.mod_id).empty() &&
                              (!prepared.conflicts || prepared.conflicts->lines.empty()) &&
                              (!look_up_status(page.statuses, client, message.mod_id) ||
                               counts_as_update(page, client, message.mod_id));
  // A release that breaks the patches is refused with a notice, and the pending install is not
  // restored.
  if (prepared.conflicts && prepared.conflicts->breaks) {
    const auto& breaks = *prepared.conflicts->breaks;
    TLOG_INFO(LOG, "Not installing {} in {}: {}", message.mod_id, core::path_text(client), breaks.detail);
    page.refusal_notice = note(client, message.mod_id, breaks.summary, breaks.detail);
    return {};
  }
  const bool anyway = pending.anyway;
  pending.prepared = std::move(prepared);
  // The pending install is put back holding the prepared release, so InstallAnyway can continue
  // it.
  page.pending_install = std::move(pending);
  if (nothing_to_ask || anyway) {
    const auto job_inputs = mod_job_inputs(page, client, inputs.identity, inputs.settings.launch, inputs.game_running,
                                           inputs.web_client, inputs.toasts);
    return {std::nullopt, continue_mod_install(page, anyway, job_inputs)};
  }
  page.removal_question.reset();
  // Opening the anyway question clears the removal question, as the Install handler does.
  page.anyway_question = AnywayQuestion{client, message.mod_id};
  return {};
}

ModsResult apply_mods_result(ModsState& page, mods_msg::JobDone message, const ModsInputs& inputs) {
  page.job.reset();
  page.pending_install.reset();
  // The cards read as not checked until the refreshed check arrives.
  forget_check(page, message.client);
  if (message.outcome) {
    TLOG_INFO(LOG, "{}: {}", core::path_text(message.client), *message.outcome);
    page.done_notice = note(message.client, message.mod_id, std::move(*message.outcome), std::nullopt);
  } else {
    push_failed(inputs.toasts, mod_display_name(page.list, message.mod_id), message.outcome.error());
  }
  return {message.client, {}};
}

ModsResult apply_mods_result(ModsState& page, mods_msg::SetAsideDone message, const ModsInputs& inputs) {
  if (message.outcome) {
    // The outcome here is the number of files set aside.
    TLOG_INFO(LOG, "Set aside {} files in {}", *message.outcome, core::path_text(message.client));
  } else {
    push_error_toast(inputs.toasts,
                     message_text_with("mods-could-not-set-aside", {{"error", message.outcome.error()}}));
  }
  forget_check(page, message.client);
  return {message.client, {}};
}

}  // namespace tarnwick
