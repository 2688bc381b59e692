/*
 * Dispatches each page message through std::visit to a Handler that holds the page state and the
 * inputs. Messages from buttons and questions are handled here. Every other message type falls
 * through the template to the apply_mods_result overloads. A handler whose preconditions fail
 * returns an empty result and leaves the page as it was. The install-anyway and removal questions
 * exclude each other: asking one clears the other.
 */
#include "src/mods/handler.h"

#include <fmt/ranges.h>

#include "core/client_folder.h"
#include "core/error.h"
#include "platform/log.h"
#include "src/app/open.h"
#include "src/i18n.h"
#include "src/mods/conflict.h"
#include "src/mods/job_results.h"
#include "src/mods/job_tasks.h"
#include "src/mods/start.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

bool same_folder(const fs::path& a, const fs::path& b) { return compare_folders(a, b) == 0; }

struct Handler {
  ModsState& page;
  const ModsInputs& in;

  // The identity, only when it is the selected client's.
  const core::ClientIdentity* identity() const {
    if (!in.identity || !in.selected || !same_folder(in.identity->folder, *in.selected)) return nullptr;
    return in.identity;
  }

  ModJobInputs job_inputs(const fs::path& client) const {
    return mod_job_inputs(page, client, identity(), in.settings.launch, in.game_running, in.web_client, in.toasts);
  }

  // The task's text becomes a Failed message, which the Failed handler pushes as an error toast.
  static toolkit::Task<ModsMessage> failing_as_toast(toolkit::Task<std::string> task) {
    return std::move(task).map([](std::string text) -> ModsMessage { return mods_msg::Failed{std::move(text)}; });
  }

  ModsResult operator()(mods_msg::Open m) {
    TLOG_INFO(LOG, "Opening {}", m.target);
    return {std::nullopt, open_with_default_program(std::move(m.target))};
  }

  ModsResult operator()(mods_msg::Failed m) {
    push_error_toast(in.toasts, std::move(m.text));
    return {};
  }

  ModsResult operator()(mods_msg::Install m) {
    const auto* mod = mod_by_id(page.list, m.mod_id);
    // Dropped until the selected client has been checked, and while patch_looks holds that client.
    if (!mod || !in.selected || !page.statuses.contains(*in.selected) || page.patch_looks.contains(*in.selected)) {
      return {};
    }
    const fs::path& client = *in.selected;
    // A clash is shown on the card; the message does nothing here.
    if (describe_mod_conflict(page, client, *mod)) return {};
    if (wants_archive_look(page, client, *mod)) return {std::nullopt, describe_mod_job(page, job_inputs(client), m.mod_id, false)};
    // Manual means the mod already has a status on this client, yet installing it would not count
    // as an update.
    const bool manual =
        look_up_status(page.statuses, client, m.mod_id) && !counts_as_update(page, client, m.mod_id);
    const auto* report = look_up_release_report(page.conflict_reports, client, m.mod_id);
    const bool reported = report && !report->lines.empty();
    // Shared files, a manual reinstall or a report with lines all ask first instead of starting
    // the job.
    if (!conflicting_files(page, client, m.mod_id).empty() || manual || reported) {
      page.removal_question.reset();
      page.anyway_question = AnywayQuestion{client, m.mod_id};
      return {};
    }
    return {std::nullopt, describe_mod_job(page, job_inputs(client), m.mod_id, false)};
  }

  ModsResult operator()(mods_msg::InstallAnyway) {
    // The question is taken out and cleared before any check, so it is answered at most once even
    // when the message is then dropped. reset() is needed because a moved-from optional stays
    // engaged.
    auto question = std::move(page.anyway_question);
    page.anyway_question.reset();
    if (!question || !in.selected || !same_folder(*in.selected, question->client)) return {};
    const auto inputs = job_inputs(question->client);
    // A release already prepared for this mod is continued with anyway set. Otherwise the job is
    // described again, this time with anyway true.
    if (page.pending_install && page.pending_install->prepared && page.pending_install->mod.id == question->mod_id) {
      return {std::nullopt, continue_mod_install(page, true, inputs)};
    }
    return {std::nullopt, describe_mod_job(page, inputs, question->mod_id, true)};
  }

  ModsResult operator()(mods_msg::CancelAnyway) {
    page.anyway_question.reset();
    // Dropping the pending install makes a later Prepared result for it find nothing and return.
    page.pending_install.reset();
    return {};
  }

  ModsResult operator()(mods_msg::ChooseLanguage m) {
    if (!in.selected) return {};
    // Choices are stored per client and per mod; a new choice replaces the earlier one.
    page.instead_choices[*in.selected].insert_or_assign(m.mod_id, m.locale);
    return {};
  }

  ModsResult operator()(mods_msg::Repair m) {
    const auto* listed = mod_by_id(page.list, m.mod_id);
    if (!listed || !in.selected) return {};
    const auto* status = look_up_status(page.statuses, *in.selected, m.mod_id);
    if (!status) return {};
    // The job works from a copy of the listed mod rather than a reference into page.list.
    const core::mods::Mod mod = *listed;
    auto release = repair_release(mod.releases, *status);
    // A status with no release to repair from drops the message.
    if (!release) return {};
    const bool look = repair_wants_archive_look(
        page, release_patch_check(page, *in.selected), mod, *release, *status,
        look_up_release_report(page.conflict_reports, *in.selected, m.mod_id) != nullptr);
    auto task = start_mod_job(page, job_inputs(*in.selected), mod, std::move(*release), false, std::nullopt,
                              repair_texts(mod), look);
    return {std::nullopt, std::move(task)};
  }

  ModsResult operator()(mods_msg::AskRemove m) {
    const auto* id = identity();
    if (!id) return {};
    page.anyway_question.reset();
    // The question starts with settings kept; DeleteSettings changes the flag while the question
    // is open.
    page.removal_question = RemovalQuestion{id->folder, std::move(m.mod_id), false};
    return {};
  }

  ModsResult operator()(mods_msg::DeleteSettings m) {
    if (page.removal_question) page.removal_question->delete_settings = m.checked;
    return {};
  }

  ModsResult operator()(mods_msg::Remove) {
    const auto* id = identity();
    if (in.game_running || !id || page.job) return {};
    // The question must be for the identity's folder. A question left from another client is not
    // acted on.
    if (!page.removal_question || !same_folder(page.removal_question->client, id->folder)) return {};
    const auto* listed = mod_by_id(page.list, page.removal_question->mod_id);
    if (!listed) return {};
    RemovalQuestion question = std::move(*page.removal_question);
    page.removal_question.reset();
    TLOG_INFO(LOG, "Removing {} from {}", listed->name, core::path_text(id->folder));
    const MessageArgs name{{"name", listed->name}};
    // The removal's record carries the removing text and no step. The earlier notices are cleared
    // so only this job shows.
    page.job = ModJob{id->folder, question.mod_id, message_text_with("mods-removing", name), std::nullopt,
                      ModJobProgress{std::nullopt, 0, false}};
    page.refusal_notice.reset();
    page.done_notice.reset();
    // Both the done text and the files-left text are made now, from the listed name.
    RemovalJob job{id->folder,
                   question.mod_id,
                   message_text_with("mods-removed", name),
                   *id,
                   *listed,
                   question.delete_settings,
                   message_text_with("mods-removed-files-left", name)};
    return {std::nullopt, removal_task(std::move(job))};
  }

  ModsResult operator()(mods_msg::CancelRemove) {
    page.removal_question.reset();
    return {};
  }

  ModsResult operator()(mods_msg::Dismiss) {
    page.done_notice.reset();
    page.refusal_notice.reset();
    return {};
  }

  ModsResult operator()(mods_msg::OpenData) {
    const auto* id = identity();
    if (!id) return {};
    // The Data folder is found without regard to case.
    fs::path data = core::join_ignoring_case(id->folder, "Data");
    TLOG_INFO(LOG, "Opening {} in the file manager", core::path_text(data));
    return {std::nullopt, failing_as_toast(open_with_program(std::move(data)))};
  }

  ModsResult operator()(mods_msg::AskSetAside) {
    if (in.game_running || page.job) return {};
    // The question holds the selected folder, or none, in which case a confirmation drops.
    page.set_aside_question = in.selected;
    return {};
  }

  ModsResult operator()(mods_msg::ConfirmSetAside) {
    auto question = std::move(page.set_aside_question);
    page.set_aside_question.reset();
    if (!question) return {};
    // Everything is checked again at confirmation time. The identity must now be for the folder
    // that was asked about.
    const auto files = find_unrecognised_archives(page, *question);
    const auto* id = identity();
    if (!id || !files || in.game_running || page.job || !same_folder(id->folder, *question)) return {};
    std::vector<std::string> names;
    // Each archive's file names are flattened into one list for the task and the log.
    for (const auto& archive : *files) names.insert(names.end(), archive.begin(), archive.end());
    TLOG_INFO(LOG, "Setting aside {} files in {}: {}", names.size(), core::path_text(*question), fmt::join(names, ", "));
    return {std::nullopt, set_aside_task(*question, *id, std::move(names))};
  }

  ModsResult operator()(mods_msg::CancelSetAside) {
    page.set_aside_question.reset();
    return {};
  }

  template <class M>
  ModsResult operator()(M m) {
    return apply_mods_result(page, std::move(m), in);
  }
};

}  // namespace

ModsResult mods_update(ModsState& page, ModsMessage message, const ModsInputs& inputs) {
  return std::visit(Handler{page, inputs}, std::move(message));
}

}  // namespace tarnwick
