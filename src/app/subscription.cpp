/*
 * Turns window events into messages: key presses no widget took go through shortcut_message, close
 * requests become QuitRequested as Control+Q does, and focus changes become WindowFocused. The
 * list is derived from the app state each time it is built, so the two keyed timers are present
 * only while games are watched or the download is in an active phase.
 */
#include "src/app/subscription.h"

#include <chrono>

namespace tarnwick {

using namespace std::chrono_literals;
namespace kb = toolkit::keyboard;

std::optional<Message> shortcut_message(const kb::Key& key, kb::Modifiers modifiers) {
  if (key.is(kb::Named::Escape)) return msg::Escape{};
  if (key.is(kb::Named::F5)) return msg::Refresh{};
  // Escape and F5 work without modifiers; every other shortcut needs Control.
  if (!modifiers.control()) return std::nullopt;
  // Exact texts: with Caps Lock on, "F" and "Q" are other keys.
  if (key.is("1")) return msg::SelectTab{Tab::Addons};
  if (key.is("2")) return msg::SelectTab{Tab::Mods};
  if (key.is("3")) return msg::SelectTab{Tab::Clients};
  if (key.is("4")) return msg::SelectTab{Tab::Settings};
  if (key.is("f")) return msg::FocusSearch{};
  if (key.is("q")) return msg::QuitRequested{};
  return std::nullopt;
}

toolkit::Subscription<Message> subscription(const App& app) {
  using Sub = toolkit::Subscription<Message>;
  std::vector<Sub> list;
  list.push_back(toolkit::keyboard::on_key_press(shortcut_message));
  list.push_back(toolkit::window::close_requests().map([](toolkit::window::CloseRequested) -> Message {
    return msg::QuitRequested{};
  }));
  list.push_back(toolkit::window::focus_changes().map([](bool focused) -> Message { return msg::WindowFocused{focused}; }));
  if (!app.games.empty()) {
    list.push_back(toolkit::time::every(1s)
                       .map([](toolkit::Instant) -> Message { return msg::Game{game::Tick{}}; })
                       .with_key(GAME_WATCH_TIMER));
  }
  // Ticks only while the download's phase is one of ACTIVE_PHASES; the hidden flag plays no part,
  // so a hidden download still ticks.
  if (app.download.download && phase_in(app.download.download->phase, ACTIVE_PHASES)) {
    list.push_back(toolkit::time::every(500ms)
                       .map([](toolkit::Instant) -> Message { return msg::Download{download_msg::Tick{}}; })
                       .with_key(DOWNLOAD_TIMER));
  }
  return Sub::batch(std::move(list));
}

}  // namespace tarnwick
