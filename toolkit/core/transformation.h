#pragma once
// A 4 × 4 matrix of floats, stored as four columns of four values, that maps
// what widgets draw into the window.
#include <array>

#include "toolkit/core/geometry.h"

namespace toolkit {

struct Transformation {
  // m[column * 4 + row]
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static constexpr Transformation identity() { return {}; }
  static constexpr Transformation translate(float x, float y) {
    Transformation t;
    t.m[12] = x;
    t.m[13] = y;
    return t;
  }
  static constexpr Transformation scale(float factor) {
    Transformation t;
    t.m[0] = factor;
    t.m[5] = factor;
    return t;
  }

  constexpr float at(int column, int row) const { return m[column * 4 + row]; }
  // The horizontal scale, the first element. Font sizes and line heights
  // are multiplied by it.
  constexpr float scale_factor() const { return m[0]; }
  constexpr Vector translation() const { return {m[12], m[13]}; }

  // The first two components of M·(x, y, 1, 1).
  constexpr Point map(Point p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] + m[12], m[1] * p.x + m[5] * p.y + m[9] + m[13]};
  }
  // The first two components of M·(w, h, 1, 0).
  constexpr Size map(Size s) const {
    return {m[0] * s.width + m[4] * s.height + m[8], m[1] * s.width + m[5] * s.height + m[9]};
  }
  // The mapped origin and the mapped size.
  constexpr Rectangle map(const Rectangle& r) const { return Rectangle::at(map(r.position()), map(r.size())); }

  friend constexpr Transformation operator*(const Transformation& a, const Transformation& b) {
    Transformation out;
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += a.at(k, r) * b.at(c, k);
        out.m[c * 4 + r] = sum;
      }
    }
    return out;
  }
  friend constexpr bool operator==(const Transformation&, const Transformation&) = default;
};

}  // namespace toolkit
