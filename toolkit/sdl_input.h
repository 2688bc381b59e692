#pragma once
// SDL's input values in the toolkit's terms.
#include <SDL.h>

#include <optional>
#include <string_view>

#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"

namespace toolkit::sdl {

keyboard::Modifiers modifiers(Uint16 mod);
std::optional<keyboard::Named> named_key(SDL_Keycode code);
keyboard::Location location(SDL_Keycode code);
// The logical key of a press or release; `typed` is the text SDL reported
// right after the press, if any.
keyboard::Key logical_key(const SDL_Keysym& keysym, std::optional<std::string_view> typed);
mouse::Button button(Uint8 sdl_button);

}  // namespace toolkit::sdl
