// The logical key of a press: the layout's character, following Shift and
// Caps Lock for letters, the typed text when the system gives one.
#include <gtest/gtest.h>

#include "toolkit/sdl_input.h"

using namespace toolkit;

TEST(LogicalKey, FollowsShiftAndCapsLockAndPrefersTheTypedText) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    std::optional<std::string_view> typed;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {SDLK_q, KMOD_LCTRL, std::nullopt, "q"},
      {SDLK_q, KMOD_LCTRL | KMOD_CAPS, std::nullopt, "Q"},
      {SDLK_q, KMOD_LSHIFT | KMOD_CAPS, std::nullopt, "q"},
      {SDLK_f, KMOD_LSHIFT, std::nullopt, "F"},
      {SDLK_1, KMOD_LCTRL | KMOD_LSHIFT, std::nullopt, "1"},  // no text is typed while Control is held
      {SDLK_1, KMOD_LSHIFT, "!", "!"},
      {SDLK_a, KMOD_NONE, "a", "a"},
      {0xF1 /* ñ */, KMOD_LSHIFT, std::nullopt, "Ñ"},
  };
  for (const auto& c : cases) {
    SDL_Keysym keysym{};
    keysym.sym = c.sym;
    keysym.mod = c.mod;
    const auto key = sdl::logical_key(keysym, c.typed);
    ASSERT_NE(key.as_character(), nullptr) << c.expected;
    EXPECT_EQ(*key.as_character(), c.expected);
  }
}

TEST(LogicalKey, NamedKeysKeepTheirNameWhateverTheModifiers) {
  SDL_Keysym keysym{};
  keysym.sym = SDLK_F5;
  keysym.mod = KMOD_LSHIFT;
  EXPECT_TRUE(sdl::logical_key(keysym, std::nullopt).is(keyboard::Named::F5));
  keysym.sym = SDLK_ESCAPE;
  keysym.mod = KMOD_LCTRL;
  EXPECT_TRUE(sdl::logical_key(keysym, std::nullopt).is(keyboard::Named::Escape));
  keysym.sym = SDLK_F13;
  EXPECT_TRUE(sdl::logical_key(keysym, std::nullopt).is(keyboard::Named::F13));
  EXPECT_EQ(sdl::modifiers(KMOD_RCTRL | KMOD_LALT).bits, keyboard::Modifiers::CTRL | keyboard::Modifiers::ALT);
}
