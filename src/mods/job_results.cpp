#include "src/mods/job_results.h"

#include "core/error.h"
#include "platform/log.h"
#include "src/i18n.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

bool is_job(const std::optional<ModJob>& job, const std::filesystem::path& client, const std::string& mod_id) {
  return job && compare_folders(job->client, client) == 0 && job->mod_id == mod_id;
}

void push_failed(Toasts& toasts, const std::string& name, const std::string& error) {
  push_error_toast(toasts, message_text_with("mods-failed", {{"name", name}, {"error", error}}));
}

}  // namespace

void apply_mod_job_message(ModsState& page, mods_msg::JobProgress message, Toasts&) {
  if (is_job(page.job, message.client, message.mod_id)) page.job->progress.what = std::move(message.step);
}

void apply_mod_job_message(ModsState& page, mods_msg::Prepared message, Toasts& toasts) {
  if (!page.pending_install) return;
  PendingInstall pending = std::move(*page.pending_install);
  page.pending_install.reset();
  if (compare_folders(pending.client, message.client) != 0 || pending.mod.id != message.mod_id) return;
  page.job.reset();
  if (!message.result) return push_failed(toasts, pending.mod.name, message.result.error());
  pending.prepared = std::move(*message.result);
  page.pending_install = std::move(pending);
}

void apply_mod_job_message(ModsState& page, mods_msg::JobDone message, Toasts& toasts) {
  page.job.reset();
  page.pending_install.reset();
  page.statuses.erase(message.client);
  if (message.outcome) {
    TLOG_INFO(LOG, "{}: {}", core::path_text(message.client), *message.outcome);
    page.done_notice = ModJob{message.client, message.mod_id, *message.outcome, std::nullopt, {}};
  } else {
    push_failed(toasts, message.mod_id, message.outcome.error());
  }
}

void apply_mod_job_message(ModsState& page, mods_msg::SetAsideDone message, Toasts& toasts) {
  if (message.outcome) {
    TLOG_INFO(LOG, "Set aside {} files in {}", *message.outcome, core::path_text(message.client));
  } else {
    push_error_toast(toasts, message_text_with("mods-could-not-set-aside", {{"error", message.outcome.error()}}));
  }
  page.statuses.erase(message.client);
}

}  // namespace tarnwick
