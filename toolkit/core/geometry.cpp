/*
 * Rectangle helpers for overlap, bounding union and growing a box out to whole pixels.
 */
#include "toolkit/core/geometry.h"

namespace toolkit {

std::optional<Rectangle> Rectangle::intersection(const Rectangle& o) const {
  const float left = std::max(x, o.x);
  const float top = std::max(y, o.y);
  const float right = std::min(x + width, o.x + o.width);
  const float bottom = std::min(y + height, o.y + o.height);
  // Edges that only touch, or a NaN coordinate, give no intersection.
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  return Rectangle{left, top, right - left, bottom - top};
}

Rectangle Rectangle::union_with(const Rectangle& o) const {
  const float left = std::min(x, o.x);
  const float top = std::min(y, o.y);
  const float right = std::max(x + width, o.x + o.width);
  const float bottom = std::max(y + height, o.y + o.height);
  return {left, top, right - left, bottom - top};
}

// Grows the box outward to whole pixels. x 1.5 with width 2 gives left 1 and right ceil(3.5) = 4,
// so width 3.
Rectangle Rectangle::snap_out() const {
  const float left = std::floor(x);
  const float top = std::floor(y);
  return {left, top, std::ceil(x + width) - left, std::ceil(y + height) - top};
}

}  // namespace toolkit
