#pragma once
// What the window listens to: the keyboard shortcuts, close requests, focus
// changes, and the two timers while games are watched or a download moves.
#include <optional>

#include "src/app/state.h"
#include "toolkit/keyboard.h"
#include "toolkit/subscription.h"

namespace tarnwick {

toolkit::Subscription<Message> subscription(const App& app);

// The message of a key press no widget took, if it is a shortcut.
std::optional<Message> shortcut_message(const toolkit::keyboard::Key& key, toolkit::keyboard::Modifiers modifiers);

// Identities of the two timers.
inline constexpr const char* GAME_WATCH_TIMER = "timer/game-watch";
inline constexpr const char* DOWNLOAD_TIMER = "timer/download";

}  // namespace tarnwick
