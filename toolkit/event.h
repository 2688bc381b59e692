#pragma once
// Everything that reaches the widgets and the subscriptions from outside.
#include <cstdint>
#include <variant>

#include "toolkit/input_method.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/window.h"

namespace toolkit {

using Event = std::variant<mouse::Event, keyboard::Event, window::Event, input_method::Event>;

// Whether a widget used an event. A captured key press belongs to the widget
// that took it; subscriptions see it with this status.
enum class Status : std::uint8_t { Ignored, Captured };

inline Status merge(Status a, Status b) {
  return a == Status::Captured || b == Status::Captured ? Status::Captured : Status::Ignored;
}

}  // namespace toolkit
