#include "src/mods/state.h"

namespace tarnwick {

void forget_mod_notes(ModsState& mods, const std::filesystem::path& folder) { mods.noted.erase(folder); }

toolkit::Task<ModsMessage> start_mods_check(ModsState&, const std::filesystem::path&) { return {}; }

toolkit::Task<ModsMessage> start_patch_conflict_check(ModsState& mods, const std::filesystem::path& folder) {
  ++mods.conflict_checks[folder];
  return {};
}

bool is_client_busy(const ModsState& mods, const std::filesystem::path& folder) {
  if (mods.job && compare_folders(mods.job->client, folder) == 0) return true;
  auto it = mods.statuses.find(folder);
  if (it == mods.statuses.end()) return false;
  for (const auto& [name, problems] : it->second) {
    for (ModProblem p : problems) {
      if (p != ModProblem::Unchecked && p != ModProblem::Unknown) return true;
    }
  }
  return false;
}

}  // namespace tarnwick
