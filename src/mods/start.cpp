#include "src/mods/start.h"

#include "core/mods/files.h"
#include "core/mods/release_facts.h"
#include "platform/log.h"
#include "src/i18n.h"
#include "src/mods/job_tasks.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

const std::vector<core::mods::Mod>& list_of(const ModJobInputs& inputs) {
  static const std::vector<core::mods::Mod> none;
  return inputs.list ? *inputs.list : none;
}

}  // namespace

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
  return !page.patch_cache.empty() && check && !mod.releases.empty() &&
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
  if (!context) return {};
  const auto folder = context->identity.folder;
  TLOG_INFO(LOG, "Installing {} {} in {}", mod.name, release.version, core::path_text(folder));
  page.removal_question.reset();
  page.anyway_question.reset();
  page.done_notice.reset();
  page.refusal_notice.reset();
  page.pending_install.reset();

  PendingInstall pending{folder, mod, release, texts.said, texts.done, std::nullopt, anyway, instead};
  if (!(look_at_archives && !page.patch_cache.empty() && inputs.check)) {
    return start_put_job(page, std::move(*context), inputs, std::move(pending), anyway, {}, false);
  }
  page.job = ModJob{folder, mod.id, texts.said, std::nullopt, starting_progress(release.setup.size(), true)};
  page.pending_install = std::move(pending);
  PrepareRelease job{std::move(context->identity),
                     mod,
                     std::move(release),
                     inputs.list,
                     instead,
                     inputs.check,
                     page.patch_cache,
                     page.kept_folder,
                     ReleaseAccess{std::move(context->client), page.download_access, std::nullopt}};
  return prepare_task(std::move(job), folder, mod.id);
}

toolkit::Task<ModsMessage> start_put_job(ModsState& page, ModJobContext context, const ModJobInputs& inputs,
                                         PendingInstall pending, bool anyway, ReleaseFiles downloads,
                                         bool looked_at_archives) {
  const auto folder = context.identity.folder;
  page.job = ModJob{folder, pending.mod.id, pending.said, std::nullopt,
                    starting_progress(pending.release.setup.size(), looked_at_archives)};
  std::vector<core::mods::Mod> alternatives;
  for (const auto* other : core::mods::find_alternative_mods(list_of(inputs), pending.mod)) {
    alternatives.push_back(*other);
  }
  Launch launch = inputs.launch ? launch_settings_for(*inputs.launch, folder) : Launch{};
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
  if (!page.pending_install) return {};
  auto context = mod_job_context(page.job, inputs.identity, inputs.game_running, *inputs.web, *inputs.toasts,
                                 page.pending_install->mod.name);
  if (!context) return {};
  PendingInstall pending = std::move(*page.pending_install);
  page.pending_install.reset();
  page.anyway_question.reset();
  ReleaseFiles downloads;
  bool looked = false;
  if (pending.prepared) {
    downloads = std::move(pending.prepared->downloads);
    looked = true;
  }
  return start_put_job(page, std::move(*context), inputs, std::move(pending), anyway, std::move(downloads), looked);
}

}  // namespace tarnwick
