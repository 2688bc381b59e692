/*
 * Per-side insets for widgets. The constructors follow the usual one-, two- and four-value forms,
 * and total gives the combined horizontal and vertical room the padding takes from a size.
 */
#pragma once
// Space inside a widget's edges, per side, in logical pixels.
#include "toolkit/core/geometry.h"

namespace toolkit {

struct Padding {
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;

  constexpr Padding() = default;
  constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {}
  // The first value is top and bottom, the second right and left: Padding(6, 10) gives 6 above and
  // below and 10 at each side.
  constexpr Padding(float vertical, float horizontal)
      : top(vertical), right(horizontal), bottom(vertical), left(horizontal) {}
  constexpr Padding(float top, float right, float bottom, float left)
      : top(top), right(right), bottom(bottom), left(left) {}

  constexpr float horizontal() const { return left + right; }
  constexpr float vertical() const { return top + bottom; }
  constexpr Size total() const { return {horizontal(), vertical()}; }

  friend constexpr bool operator==(const Padding&, const Padding&) = default;
};

}  // namespace toolkit
