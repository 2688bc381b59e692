/*
 * Numbers a mod job's steps, both the count announced at the start and the position of the step it
 * is on now.
 */
#include "src/mods/job.h"

#include <algorithm>

namespace tarnwick {

ModJobProgress starting_progress(std::size_t setup_steps, bool looks_at_archives) {
  // Example: two setup steps with an archive look give 2 + 3 = 5 steps.
  return ModJobProgress{mod_step::Downloading{0, std::nullopt},
                        static_cast<unsigned>(setup_steps + (looks_at_archives ? 3 : 2)), looks_at_archives};
}

std::optional<unsigned> step_number(const ModJobProgress& progress) {
  if (!progress.what) return std::nullopt;
  const unsigned a = progress.looks_at_archives ? 1 : 0;
  // Example with archives looked at: setup step 2 gives 2 + 1 + 2 = 5.
  return std::visit(
      [&](const auto& step) -> unsigned {
        using T = std::decay_t<decltype(step)>;
        if constexpr (std::is_same_v<T, mod_step::Downloading>) return 1;
        else if constexpr (std::is_same_v<T, mod_step::LookingAtArchives>) return 2;
        else if constexpr (std::is_same_v<T, mod_step::PuttingFiles>) return 2 + a;
        else return 2 + a + step.number;
      },
      *progress.what);
}

unsigned shown_step_count(const ModJobProgress& progress) {
  // Example: a job on step 6 that announced 5 shows 6.
  return std::max(step_number(progress).value_or(0), progress.steps);
}

}  // namespace tarnwick
