/*
 * Wraps the mod jobs as tasks of the Mods page. The two install stages run as streams. A sender
 * turns each step of a job body into a JobProgress tagged with the client and mod id, and one
 * final message (Prepared or JobDone) closes the stream. If the task reports a failure to its
 * second callback, that callback builds the same final message carrying the error text. Removal
 * and set-aside go through run_blocking and map their outcome to one JobDone or SetAsideDone.
 * Opening a target hands back only its text, as Failed.
 */
#include "src/mods/job_tasks.h"

#include "core/mods/locales.h"
#include "core/mods/removal.h"
#include "core/mods/set_aside.h"
#include "src/app/jobs.h"
#include "src/app/open.h"

namespace tarnwick {

namespace {

// The sender of a job body: each step as JobProgress for the job's client and mod.
ModJobSender progress_sender(const toolkit::Emitter<ModsMessage>& emit, const std::filesystem::path& client,
                             const std::string& mod_id) {
  // The closure captures emit, client and mod_id by value, so the sender stays usable inside the
  // job body after progress_sender has returned.
  return ModJobSender([emit, client, mod_id](ModJobStep step) {
    emit(mods_msg::JobProgress{client, mod_id, std::move(step)});
  });
}

}  // namespace

toolkit::Task<ModsMessage> prepare_task(PrepareRelease job, std::filesystem::path client, std::string mod_id) {
  return toolkit::Task<ModsMessage>::stream(
      [job = std::move(job), client, mod_id](toolkit::Emitter<ModsMessage> emit) mutable {
        // Every step sent by prepare_mod_release reaches the page before the Prepared below, so
        // the final message always comes after the last progress.
        auto result = prepare_mod_release(std::move(job), progress_sender(emit, client, mod_id));
        emit(mods_msg::Prepared{std::move(result), client, mod_id});
      },
      [client, mod_id](std::string failure) -> ModsMessage {
        // A task failure yields the same Prepared shape as a body error, so the page handles a
        // single end message either way.
        return mods_msg::Prepared{std::unexpected(std::move(failure)), client, mod_id};
      });
}

toolkit::Task<ModsMessage> put_task(PutRelease job, std::filesystem::path client, std::string mod_id,
                                    std::string done) {
  return toolkit::Task<ModsMessage>::stream(
      [job = std::move(job), client, mod_id, done](toolkit::Emitter<ModsMessage> emit) mutable {
        auto result = put_mod_release(std::move(job), progress_sender(emit, client, mod_id));
        // On success the JobDone carries the caller's `done` text rather than anything
        // put_mod_release returned. On error it carries that error's text.
        std::expected<std::string, std::string> outcome =
            result ? std::expected<std::string, std::string>(done) : std::unexpected(std::move(result.error()));
        emit(mods_msg::JobDone{client, mod_id, std::move(outcome)});
      },
      [client, mod_id](std::string failure) -> ModsMessage {
        return mods_msg::JobDone{client, mod_id, std::unexpected(std::move(failure))};
      });
}

core::Result<bool> run_mod_removal(const core::ClientIdentity& identity, const core::mods::Mod& mod,
                                   bool delete_settings) {
  const auto resolved = core::mods::list_mod_files(mod, identity.folder);
  if (!resolved) {
    // A mod whose files can't be listed only has its record dropped, and its files stay where they
    // are. The result is false only when forgetting succeeded; a failed forget is returned as the
    // error.
    if (auto forgotten = core::mods::forget_installed_mod(mod, identity.folder); !forgotten) {
      return std::unexpected(std::move(forgotten.error()));
    }
    return false;
  }
  // The third argument is the inverse of delete_settings, so settings files are left out of the
  // list unless deletion was asked.
  const auto files = core::mods::list_removal_files(identity.folder, *resolved, !delete_settings);
  if (auto removed = core::mods::remove_mod_files(identity.folder, *resolved, files); !removed) {
    return std::unexpected(std::move(removed.error()));
  }
  return true;
}

toolkit::Task<ModsMessage> removal_task(RemovalJob job) {
  // These fields are copied before `job` is moved into the blocking closure, because the
  // completion closure still needs them afterwards.
  auto client = job.client;
  auto mod_id = job.mod_id;
  auto done = job.done;
  // An empty `forgotten` text falls back to `done`, so a mod that was only forgotten still reports
  // some done text.
  auto forgotten = job.forgotten.empty() ? job.done : job.forgotten;
  return run_blocking<ModsMessage>(
      [job = std::move(job)] { return run_mod_removal(job.identity, job.mod, job.delete_settings); },
      [client, mod_id, done, forgotten](toolkit::Outcome<bool> outcome) -> ModsMessage {
        std::expected<std::string, std::string> told =
            outcome ? std::expected<std::string, std::string>(*outcome ? done : forgotten)
                    : std::unexpected(outcome.error());
        return mods_msg::JobDone{client, mod_id, std::move(told)};
      });
}

toolkit::Task<ModsMessage> set_aside_task(std::filesystem::path client, core::ClientIdentity identity,
                                          std::vector<std::string> files) {
  // The count is taken before `files` is moved. The number reported is how many files were asked
  // for, not a figure from set_aside_files.
  const std::uint64_t count = files.size();
  return run_blocking<ModsMessage>(
      [identity = std::move(identity), files = std::move(files)] {
        return core::mods::set_aside_files(identity.folder, files);
      },
      [client, count](toolkit::Outcome<void> outcome) -> ModsMessage {
        std::expected<std::uint64_t, std::string> told =
            outcome ? std::expected<std::uint64_t, std::string>(count) : std::unexpected(outcome.error());
        return mods_msg::SetAsideDone{std::move(told), client};
      });
}

toolkit::Task<ModsMessage> open_with_default_program(std::string target) {
  // Whatever text the open task yields is turned into a Failed message for the page.
  return open_target_task(target).map([](std::string text) -> ModsMessage { return mods_msg::Failed{std::move(text)}; });
}

}  // namespace tarnwick
