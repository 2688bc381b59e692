#pragma once
// One mod's card on the Mods page: its name, source link and description
// beside its state in the client and the buttons that act on it; then what
// stands in its way, what its release does to the client's patches, a missing
// language, its problems, its job or last note, and its open questions.
#include <filesystem>
#include <optional>
#include <string>

#include "core/mods/list.h"
#include "src/mods/card_values.h"
#include "src/mods/state.h"
#include "toolkit/button.h"
#include "toolkit/widget.h"

namespace tarnwick {

toolkit::Element<ModsMessage> view_mod_card(const ModsPage& page, const std::filesystem::path& client,
                                            const core::mods::Mod& mod, bool game_running);

// What blocks the card's actions: the page (for its job), the game, and the
// card's patching and looking values.
struct ModActionContext {
  const ModsPage& page;
  bool game_running = false;
  const ModCardValues& card;
};

// A card action: the label at size 13 in a button; disabled inside a tooltip
// that tells why while something blocks mod actions.
toolkit::Element<ModsMessage> view_action_button(const ModActionContext& context, std::string label,
                                                 ModsMessage message, toolkit::button::StyleFn style);

// The install or update button: disabled with the conflict text as its
// tooltip when there is one, else an action button sending Install.
toolkit::Element<ModsMessage> view_install_button(const std::optional<std::string>& conflict,
                                                  const ModActionContext& context, const std::string& mod_id,
                                                  std::string label);

}  // namespace tarnwick
