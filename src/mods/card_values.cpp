/*
 * Works out, for one mod in one client, the flags and pointers a mod card draws from, reading only
 * the page; newest and newer point into the mod's releases. mod_action_block and
 * install_action_word then read those values to decide whether actions are blocked and how the
 * install is worded.
 */
#include "src/mods/card_values.h"

#include <algorithm>

#include "src/i18n.h"
#include "src/mods/conflict.h"
#include "src/mods/texts.h"
#include "src/update/release.h"

namespace tarnwick {

ModCardValues work_out_mod_card(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod) {
  namespace problem = core::mods::problem;
  ModCardValues v;
  v.has_result = page.statuses.contains(client);
  v.status = look_up_status(page.statuses, client, mod.id);
  if (!mod.releases.empty()) v.newest = &mod.releases.front();
  // newer is set only when the status records a release and the first release is newer than it, so
  // an install without a recorded release never shows an update.
  if (v.newest && v.status && v.status->release && is_newer_version(v.newest->version, *v.status->release)) {
    v.newer = v.newest;
  }
  if (v.status) {
    for (const auto& p : v.status->problems) {
      // Only the first Unknown problem sets manual and its version; later ones change nothing.
      if (const auto* unknown = std::get_if<problem::Unknown>(&p); unknown && !v.manual) {
        v.manual = true;
        v.manual_version = unknown->version;
      }
      if (needs_repair(p)) v.needs_repair = true;
    }
  }
  v.offered = !v.status || v.manual || v.newer;
  v.patching = page.patch_looks.contains(client);
  v.looking = !v.has_result || page.checks.contains(client) || v.patching;
  // Conflicts and clashing paths are worked out only when installing is offered and a check result
  // exists; otherwise they stay empty.
  if (v.offered && v.has_result) {
    v.conflict = describe_mod_conflict(page, client, mod);
    v.paths = look_up_mod_paths(page.overridden, client, mod.id);
    const auto& foreign = look_up_mod_paths(page.foreign, client, mod.id);
    v.paths.insert(v.paths.end(), foreign.begin(), foreign.end());
  }
  return v;
}

std::optional<std::string> mod_action_block(const ModsPage& page, bool game_running, const ModCardValues& card) {
  // The tests run in order, so the game running outranks a job, and a job outranks looking.
  if (game_running) return message_text("mods-close-the-game");
  if (page.job) return view_mod_wait(*page.job);
  if (card.patching) return message_text("patches-looking");
  if (card.looking) return message_text("mods-looking");
  return std::nullopt;
}

std::string install_action_word(const ModCardValues& card) {
  return card.status && !card.manual ? "update" : "install";
}

}  // namespace tarnwick
