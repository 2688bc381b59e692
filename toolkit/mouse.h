#pragma once
// Mouse events, the cursor as widgets see it, and the pointer shapes they ask for.
#include <cstdint>
#include <optional>
#include <variant>

#include "toolkit/core/geometry.h"

namespace toolkit::mouse {

enum class Button : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct ScrollDelta {
  enum class Unit : std::uint8_t { Lines, Pixels };
  Unit unit = Unit::Lines;
  float x = 0;
  float y = 0;
};

struct CursorEntered {};
struct CursorLeft {};
struct CursorMoved {
  Point position;
};
struct ButtonPressed {
  Button button = Button::Left;
};
struct ButtonReleased {
  Button button = Button::Left;
};
struct WheelScrolled {
  ScrollDelta delta;
};

using Event = std::variant<CursorEntered, CursorLeft, CursorMoved, ButtonPressed, ButtonReleased, WheelScrolled>;

// Where the pointer is, for a widget: nowhere when it is outside the window or
// when a layer above the widget covers it.
struct Cursor {
  std::optional<Point> position;

  static Cursor at(Point p) { return Cursor{p}; }
  static Cursor unavailable() { return Cursor{}; }
  bool is_over(const Rectangle& bounds) const { return position && bounds.contains(*position); }
};

enum class Interaction : std::uint8_t {
  None,  // no preference; the widget beneath decides
  Idle,
  Pointer,
  Grab,
  Grabbing,
  Text,
  Crosshair,
  NotAllowed,
  ResizingHorizontally,
  ResizingVertically,
};

}  // namespace toolkit::mouse
