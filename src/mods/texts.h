#pragma once
// The Mods page's small texts: a problem of an installed mod, the wait
// tooltip of a running job, and the step line of its progress.
#include <optional>
#include <string>
#include <vector>

#include "core/mods/list.h"
#include "core/mods/status.h"
#include "src/mods/job.h"

namespace tarnwick {

// One problem as the card and the banner tell it; `releases` name the newest
// release that a repair installs ("the newest release" without one).
std::string view_mod_problem(const std::vector<core::mods::Release>& releases, const core::mods::ModProblem& problem);

// Every problem of `status`, in order, joined with one blank: why the mod
// needs a repair.
std::string mod_repair_reasons(const std::vector<core::mods::Release>& releases, const core::mods::Status& status);

// "{said}… Wait until it's done.": the tooltip of a control the job blocks.
std::string view_mod_wait(const ModJob& job);

// What the job does now as "Step n of m: what"; none without a step (a removal).
std::optional<std::string> mod_step_line(const ModJobProgress& progress);

// Whether a problem keeps the game from starting until a repair: every
// problem but Unchecked and Unknown.
bool needs_repair(const core::mods::ModProblem& problem);

}  // namespace tarnwick
