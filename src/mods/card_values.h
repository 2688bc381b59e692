#pragma once
// What a mod card works out from the page state before it draws anything:
// whether the client has a check result, the mod's status there, the release
// on offer, whether the mod is installed by hand or needs a repair, whether
// the page is looking at the client, and what stands in the install's way.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/mods/list.h"
#include "core/mods/status.h"
#include "src/mods/state.h"

namespace tarnwick {

struct ModCardValues {
  bool has_result = false;                             // a mods check of the client has ended
  const core::mods::Status* status = nullptr;          // none: not present in the client
  const core::mods::Release* newest = nullptr;         // the first release
  const core::mods::Release* newer = nullptr;          // the newest, when newer than the recorded one
  bool manual = false;                                 // installed by hand
  std::optional<std::string> manual_version;           // the version the hand install tells
  bool needs_repair = false;                           // a problem other than Unchecked and Unknown
  bool offered = false;                                // installing is on offer
  bool patching = false;                               // the client's patches are being looked at
  bool looking = false;                                // no result yet, a check runs, or patching
  std::optional<std::string> conflict;                 // why installing is refused
  std::vector<std::string> paths;                      // overridden, then foreign files
};

// The card's values for `mod` in `client`; reads the page only.
ModCardValues work_out_mod_card(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod);

// Why mod actions can't be taken now, first reason first: the game runs, a
// mod job is under way, the client's patches or mods are being looked at.
std::optional<std::string> mod_action_block(const ModsPage& page, bool game_running, const ModCardValues& card);

// "update" for a mod the launcher installed, "install" otherwise: the
// wording of the install confirmation.
std::string install_action_word(const ModCardValues& card);

}  // namespace tarnwick
