/*
 * Narrows limits for lengths and bounds, and resolves a widget's size within them. Every setter
 * clamps its value into the current range, so the limits it returns never widen beyond the ones it
 * started from.
 */
#include "toolkit/layout.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// Gives lo when lo exceeds hi, since the max is applied last.
float clamp_to(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

float resolve_axis(Length length, float min, float max, float intrinsic) {
  switch (length.kind) {
    case Length::Kind::Fill:
      // A fill side takes the maximum when it is bounded; under infinite room it falls back to the
      // content's size.
      return std::isfinite(max) ? max : clamp_to(intrinsic, min, max);
    case Length::Kind::Shrink:
      return clamp_to(intrinsic, min, max);
    case Length::Kind::Fixed:
      return clamp_to(length.pixels, min, max);
  }
  return min;
}

}  // namespace

Limits Limits::width(Length length) const {
  // Only a fixed length pins the axis; for example, fixed 300 under 0..200 pins the width to 200.
  if (length.kind != Length::Kind::Fixed) return *this;
  const float w = clamp_to(length.pixels, min_.width, max_.width);
  return Limits({w, min_.height}, {w, max_.height});
}

Limits Limits::height(Length length) const {
  if (length.kind != Length::Kind::Fixed) return *this;
  const float h = clamp_to(length.pixels, min_.height, max_.height);
  return Limits({min_.width, h}, {max_.width, h});
}

Limits Limits::min_width(float w) const {
  const float v = clamp_to(w, min_.width, max_.width);
  return Limits({v, min_.height}, max_);
}

Limits Limits::max_width(float w) const {
  const float v = clamp_to(w, min_.width, max_.width);
  return Limits(min_, {v, max_.height});
}

Limits Limits::min_height(float h) const {
  const float v = clamp_to(h, min_.height, max_.height);
  return Limits({min_.width, v}, max_);
}

Limits Limits::max_height(float h) const {
  const float v = clamp_to(h, min_.height, max_.height);
  return Limits(min_, {max_.width, v});
}

Limits Limits::shrink(Size s) const {
  // Each bound is kept at zero or above: a max of 10 less padding of 16 gives 0.
  return Limits({std::max(0.0f, min_.width - s.width), std::max(0.0f, min_.height - s.height)},
                {std::max(0.0f, max_.width - s.width), std::max(0.0f, max_.height - s.height)});
}

Size Limits::resolve(Length width, Length height, Size intrinsic) const {
  return {resolve_axis(width, min_.width, max_.width, intrinsic.width),
          resolve_axis(height, min_.height, max_.height, intrinsic.height)};
}

}  // namespace toolkit
