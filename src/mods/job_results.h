#pragma once
// The Mods page taking in what its jobs report: progress into the running
// job's record, and the end of a stage, a removal or a set-aside.
#include "src/errors.h"
#include "src/mods/state.h"

namespace tarnwick {

// Progress of the running job only; a job's end clears it, keeps a first
// stage's result with its pending install, and tells failures as toasts.
void apply_mod_job_message(ModsState& page, mods_msg::JobProgress message, Toasts& toasts);
void apply_mod_job_message(ModsState& page, mods_msg::Prepared message, Toasts& toasts);
void apply_mod_job_message(ModsState& page, mods_msg::JobDone message, Toasts& toasts);
void apply_mod_job_message(ModsState& page, mods_msg::SetAsideDone message, Toasts& toasts);

}  // namespace tarnwick
