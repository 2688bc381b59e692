#pragma once
// The progress line of the running mod job: a bar (the download's share, or
// the busy bar) beside "Step n of m: what", and the setup's last line.
#include <optional>

#include "src/mods/job.h"
#include "src/mods/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// None when the job's progress has no step (a removal).
std::optional<toolkit::Element<ModsMessage>> view_mod_progress(const ModJob& job);

}  // namespace tarnwick
