#pragma once
// The mod jobs as tasks of the Mods page: the two install stages as streams
// (progress, then one final message), the removal and the set-aside as
// blocking jobs with one message each, and opening a mod's page.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clients/identity.h"
#include "core/error.h"
#include "core/mods/list.h"
#include "src/mods/prepare_release.h"
#include "src/mods/put_release.h"
#include "src/mods/state.h"
#include "toolkit/task.h"

namespace tarnwick {

// The first stage: its progress as JobProgress, its end as Prepared.
toolkit::Task<ModsMessage> prepare_task(PrepareRelease job, std::filesystem::path client, std::string mod_id);

// The second stage: its progress as JobProgress, its end as JobDone with
// `done` on success or the error text.
toolkit::Task<ModsMessage> put_task(PutRelease job, std::filesystem::path client, std::string mod_id,
                                    std::string done);

// Removes the resolved mod's files (its settings too when asked) and its
// record: true. A mod that no longer resolves for the client is only
// forgotten, its files left in place: false.
core::Result<bool> run_mod_removal(const core::ClientIdentity& identity, const core::mods::Mod& mod,
                                   bool delete_settings);

struct RemovalJob {
  std::filesystem::path client;
  std::string mod_id;
  std::string done;
  core::ClientIdentity identity;
  core::mods::Mod mod;
  bool delete_settings = false;
  std::string forgotten;  // the done text when the mod was only forgotten
};
// One JobDone: `done` (or `forgotten`), or the error text.
toolkit::Task<ModsMessage> removal_task(RemovalJob job);

// One SetAsideDone: the number of files, or the error text.
toolkit::Task<ModsMessage> set_aside_task(std::filesystem::path client, core::ClientIdentity identity,
                                          std::vector<std::string> files);

// Opens a web address or path; only a failure comes back, as Failed.
toolkit::Task<ModsMessage> open_with_default_program(std::string target);

}  // namespace tarnwick
