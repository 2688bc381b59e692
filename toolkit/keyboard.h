#pragma once
// Keyboard events with logical keys: the character a key gives in the current
// layout, following Shift and Caps Lock, or a named key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace toolkit::keyboard {

enum class Named : std::uint8_t {
  Unidentified,
  Escape, Enter, Tab, Backspace, Delete, Insert, Space,
  Home, End, PageUp, PageDown,
  ArrowLeft, ArrowRight, ArrowUp, ArrowDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
  Shift, Control, Alt, Super, CapsLock, NumLock, ScrollLock,
  PrintScreen, Pause, ContextMenu,
};

struct Key {
  std::variant<Named, std::string> value{Named::Unidentified};

  static Key named(Named n) { return Key{n}; }
  static Key character(std::string text) { return Key{std::move(text)}; }

  const std::string* as_character() const { return std::get_if<std::string>(&value); }
  std::optional<Named> as_named() const {
    if (auto n = std::get_if<Named>(&value)) return *n;
    return std::nullopt;
  }
  // True when the key's text is exactly `text`.
  bool is(std::string_view text) const {
    auto c = as_character();
    return c && *c == text;
  }
  bool is(Named n) const { return as_named() == n; }

  friend bool operator==(const Key&, const Key&) = default;
};

struct Modifiers {
  static constexpr std::uint8_t SHIFT = 1, CTRL = 2, ALT = 4, LOGO = 8;
  std::uint8_t bits = 0;

  constexpr bool shift() const { return bits & SHIFT; }
  constexpr bool control() const { return bits & CTRL; }
  constexpr bool alt() const { return bits & ALT; }
  constexpr bool logo() const { return bits & LOGO; }
  friend constexpr bool operator==(Modifiers, Modifiers) = default;
};

enum class Location : std::uint8_t { Standard, Left, Right, Numpad };

struct KeyPressed {
  Key key;  // the logical key
  Modifiers modifiers;
  Location location = Location::Standard;
  std::optional<std::string> text;  // what typing the key inserts, when anything
  bool repeat = false;
};

struct KeyReleased {
  Key key;
  Modifiers modifiers;
  Location location = Location::Standard;
};

struct ModifiersChanged {
  Modifiers modifiers;
};

using Event = std::variant<KeyPressed, KeyReleased, ModifiersChanged>;

// The logical key of a character key: `unshifted` is the code point the key
// gives alone in the current layout, `typed` the text the key press typed, if
// the system reported one (it does not while Control is held). Letters follow
// Shift and Caps Lock; other characters take the typed text when there is one.
Key character_key(char32_t unshifted, bool shift, bool caps_lock, std::optional<std::string_view> typed);

}  // namespace toolkit::keyboard
