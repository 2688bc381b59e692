#pragma once
// The Settings page: GitHub, Discord, the game, the language, and the
// community links.
#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// The address of the new-issue page for addon requests, and the community server's invite.
const char* addon_request_address();
const char* discord_invite_address();

toolkit::Element<Message> view_settings_page(const App& app);

}  // namespace tarnwick
