/*
 * Translates SDL2 keyboard and mouse values into the toolkit's own: modifier masks, named keys,
 * key locations, logical keys and mouse buttons. Each function is a stateless mapping, and
 * logical_key builds on named_key, falling back to typed text or character_key for keys without a
 * name.
 */
#include "toolkit/sdl_input.h"

namespace toolkit::sdl {

using keyboard::Named;

keyboard::Modifiers modifiers(Uint16 mod) {
  keyboard::Modifiers m;
  // KMOD_SHIFT and the others cover both left and right keys, so either side sets the bit; lock
  // keys are not carried over.
  if (mod & KMOD_SHIFT) m.bits |= keyboard::Modifiers::SHIFT;
  if (mod & KMOD_CTRL) m.bits |= keyboard::Modifiers::CTRL;
  if (mod & KMOD_ALT) m.bits |= keyboard::Modifiers::ALT;
  if (mod & KMOD_GUI) m.bits |= keyboard::Modifiers::LOGO;
  return m;
}

std::optional<Named> named_key(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE: return Named::Escape;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return Named::Enter;
    case SDLK_TAB: return Named::Tab;
    case SDLK_BACKSPACE: return Named::Backspace;
    case SDLK_DELETE: return Named::Delete;
    case SDLK_INSERT: return Named::Insert;
    case SDLK_SPACE: return Named::Space;
    case SDLK_HOME: return Named::Home;
    case SDLK_END: return Named::End;
    case SDLK_PAGEUP: return Named::PageUp;
    case SDLK_PAGEDOWN: return Named::PageDown;
    case SDLK_LEFT: return Named::ArrowLeft;
    case SDLK_RIGHT: return Named::ArrowRight;
    case SDLK_UP: return Named::ArrowUp;
    case SDLK_DOWN: return Named::ArrowDown;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Named::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Named::Control;
    case SDLK_LALT:
    case SDLK_RALT: return Named::Alt;
    case SDLK_LGUI:
    case SDLK_RGUI: return Named::Super;
    case SDLK_CAPSLOCK: return Named::CapsLock;
    case SDLK_NUMLOCKCLEAR: return Named::NumLock;
    case SDLK_SCROLLLOCK: return Named::ScrollLock;
    case SDLK_PRINTSCREEN: return Named::PrintScreen;
    case SDLK_PAUSE: return Named::Pause;
    case SDLK_APPLICATION: return Named::ContextMenu;
    default: break;
  }
  // F-keys map by offset, e.g. SDLK_F5 gives F1 + 4, so Named's F1 to F12 and F13 to F24 must each
  // be consecutive; the two SDL runs are handled separately.
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Named>(static_cast<int>(Named::F1) + (code - SDLK_F1));
  if (code >= SDLK_F13 && code <= SDLK_F24) return static_cast<Named>(static_cast<int>(Named::F13) + (code - SDLK_F13));
  return std::nullopt;
}

keyboard::Location location(SDL_Keycode code) {
  switch (code) {
    case SDLK_LSHIFT:
    case SDLK_LCTRL:
    case SDLK_LALT:
    case SDLK_LGUI: return keyboard::Location::Left;
    case SDLK_RSHIFT:
    case SDLK_RCTRL:
    case SDLK_RALT:
    case SDLK_RGUI: return keyboard::Location::Right;
    default: break;
  }
  // Keypad keys form one consecutive SDL range from divide to period, so a single comparison
  // covers them.
  if (code >= SDLK_KP_DIVIDE && code <= SDLK_KP_PERIOD) return keyboard::Location::Numpad;
  return keyboard::Location::Standard;
}

keyboard::Key logical_key(const SDL_Keysym& keysym, std::optional<std::string_view> typed) {
  // Named keys come first, so Enter or Space never become characters here.
  if (auto named = named_key(keysym.sym)) return keyboard::Key::named(*named);
  const SDL_Keycode code = keysym.sym;
  // Keys without a character of their own (SDL marks them with the scancode bit).
  if (code <= 0 || (code & SDLK_SCANCODE_MASK) || code == SDLK_DELETE || code < 0x20) {
    if (typed && !typed->empty()) return keyboard::Key::character(std::string(*typed));
    return keyboard::Key::named(Named::Unidentified);
  }
  const bool shift = keysym.mod & KMOD_SHIFT;
  const bool caps = keysym.mod & KMOD_CAPS;
  // Shift and Caps Lock go along with the typed text so character_key can choose the case or
  // shifted symbol.
  return keyboard::character_key(static_cast<char32_t>(code), shift, caps, typed);
}

mouse::Button button(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return mouse::Button::Left;
    case SDL_BUTTON_RIGHT: return mouse::Button::Right;
    case SDL_BUTTON_MIDDLE: return mouse::Button::Middle;
    // The two side buttons become Back and Forward; any other number is Other.
    case SDL_BUTTON_X1: return mouse::Button::Back;
    case SDL_BUTTON_X2: return mouse::Button::Forward;
    default: return mouse::Button::Other;
  }
}

}  // namespace toolkit::sdl
