#pragma once
// What fills a quad: a solid colour or a linear gradient.
#include <array>
#include <optional>
#include <variant>

#include "toolkit/core/color.h"

namespace toolkit {

struct ColorStop {
  float offset = 0;  // 0..1 along the gradient
  Color color;
  friend constexpr bool operator==(const ColorStop&, const ColorStop&) = default;
};

// A linear gradient of up to eight stops. The angle is in radians, as in CSS:
// 0 runs from the bottom edge up, pi/2 from the left edge to the right, pi
// from the top edge down.
struct Gradient {
  static constexpr std::size_t max_stops = 8;

  float angle = 0;
  std::array<std::optional<ColorStop>, max_stops> stops{};

  explicit Gradient(float angle_radians = 0) : angle(angle_radians) {}

  // Inserts a stop in rising order of offset. A stop whose offset lies outside
  // 0..1 (or is not a number), and a ninth stop, are dropped.
  Gradient& add_stop(float offset, Color color);
  std::size_t stop_count() const;

  friend bool operator==(const Gradient&, const Gradient&) = default;
};

using Background = std::variant<Color, Gradient>;

}  // namespace toolkit
