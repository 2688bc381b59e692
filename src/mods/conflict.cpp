/*
 * Decides the text for a clash when installing a mod on a client, in a fixed order. First comes a
 * patch report saying the release breaks. Then nothing is returned if the mod is already
 * installed. Then an installed alternative is named. Then the first installed mod that shares a
 * file name with it is named.
 */
#include "src/mods/conflict.h"

#include <set>

#include "core/mods/files.h"
#include "core/mods/plan.h"
#include "core/text.h"
#include "src/i18n.h"
#include "src/mods/names.h"

namespace tarnwick {

std::optional<std::string> describe_mod_conflict(const ModsState& page, const std::filesystem::path& client,
                                                 const core::mods::Mod& mod) {
  auto statuses = page.statuses.find(client);
  if (statuses == page.statuses.end()) return std::nullopt;
  if (const auto* report = look_up_release_report(page.conflict_reports, client, mod.id); report && report->breaks) {
    return report->breaks->summary;
  }
  const auto& present = statuses->second;
  // An installed mod can only get the breaking report's text, never an alternative or shared-file
  // clash.
  if (present.contains(mod.id)) return std::nullopt;
  for (const auto* other : core::mods::find_alternative_mods(page.list.mods, mod)) {
    if (present.contains(other->id)) return message_text_with("mods-conflicts", {{"name", other->name}});
  }
  const auto names = core::mods::list_mod_file_names(mod);
  for (const auto& other : page.list.mods) {
    if (other.id == mod.id || !present.contains(other.id)) continue;
    // The other mod's names are lowered before the walk compares them, so the match ignores ASCII
    // case.
    std::set<std::string> lowered;
    for (const auto& name : core::mods::list_mod_file_names(other)) lowered.insert(core::lower_ascii(name));
    std::vector<std::string> shared;
    core::mods::SharedFileWalk walk(names, lowered);
    while (auto name = core::mods::first_shared_file(walk)) shared.push_back(std::move(*name));
    // Only the first other mod with shared files is named, in list order, together with all of the
    // names it shares.
    if (!shared.empty()) {
      return message_text_with("mods-conflicts-shared", {{"name", other.name}, {"files", join_names_and(shared)}});
    }
  }
  return std::nullopt;
}

}  // namespace tarnwick
