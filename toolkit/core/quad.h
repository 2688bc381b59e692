#pragma once
// A filled rectangle with rounded corners, a border and a shadow: what widgets
// hand to the renderer.
#include <array>

#include "toolkit/core/color.h"
#include "toolkit/core/geometry.h"

namespace toolkit {

// Corner radii: top left, top right, bottom right, bottom left.
struct Radius {
  std::array<float, 4> corners{0, 0, 0, 0};
  constexpr Radius() = default;
  constexpr Radius(float all) : corners{all, all, all, all} {}
  constexpr Radius(float tl, float tr, float br, float bl) : corners{tl, tr, br, bl} {}
  friend constexpr bool operator==(const Radius&, const Radius&) = default;
};

struct Border {
  Color color = Color::transparent;
  float width = 0;
  Radius radius;
  friend constexpr bool operator==(const Border&, const Border&) = default;
};

struct Shadow {
  Color color = Color::transparent;
  Vector offset;
  float blur_radius = 0;
  friend constexpr bool operator==(const Shadow&, const Shadow&) = default;
};

struct Quad {
  Rectangle bounds;
  Border border;
  Shadow shadow;
  bool snap = false;  // align to the pixel grid
  friend constexpr bool operator==(const Quad&, const Quad&) = default;
};

}  // namespace toolkit
