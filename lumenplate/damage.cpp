/*
 * Merges damaged rectangles into fewer ones to redraw. Sorted by their centre's distance from the
 * origin and clipped to bounds, each rectangle joins the open group while the union wastes at most
 * damage_merge_waste of area beyond both; otherwise the group closes and the rectangle starts the
 * next.
 */
#include "lumenplate/damage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace lumenplate {

namespace {

// A total order on floats: negative NaN, negative infinity, ..., -0, +0, ...,
// infinity, NaN.
std::int32_t total_order_key(float v) {
  std::int32_t bits = std::bit_cast<std::int32_t>(v);
  // For negatives every bit but the sign is flipped, so the integers order as the floats do;
  // without it, -2.0f's bits would compare above -1.0f's.
  bits ^= static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
  return bits;
}

float centre_distance(const toolkit::Rectangle& r) { return std::hypot(r.x + r.width / 2, r.y + r.height / 2); }

}  // namespace

std::vector<toolkit::Rectangle> group_damage(std::vector<toolkit::Rectangle> damage, const toolkit::Rectangle& bounds) {
  if (damage.size() >= 2) {
    // The total key keeps the comparison a strict order even for NaN distances; stable sorting
    // keeps equal distances in input order.
    std::stable_sort(damage.begin(), damage.end(), [](const toolkit::Rectangle& a, const toolkit::Rectangle& b) {
      return total_order_key(centre_distance(a)) < total_order_key(centre_distance(b));
    });
  }

  std::vector<toolkit::Rectangle> groups;
  bool open = false;
  toolkit::Rectangle group;
  for (const auto& r : damage) {
    // fmax and fmin let a side that is not a number yield to the other.
    const float left = std::fmax(r.x, bounds.x);
    const float top = std::fmax(r.y, bounds.y);
    const float right = std::fmin(r.x + r.width, bounds.x + bounds.width);
    const float bottom = std::fmin(r.y + r.height, bounds.y + bounds.height);
    const toolkit::Rectangle clipped{left, top, right - left, bottom - top};
    // Written negated so that a NaN width or height is dropped too.
    if (!(clipped.width >= 1.0f && clipped.height >= 1.0f)) continue;

    if (!open) {
      group = clipped;
      open = true;
      continue;
    }
    const toolkit::Rectangle merged = group.union_with(clipped);
    // Two 10×10 squares at x 0 and x 30 merge into 40×10: 400 − 100 − 100 = 200 wasted.
    if (merged.area() - group.area() - clipped.area() <= damage_merge_waste) {
      group = merged;
    } else {
      groups.push_back(group);
      group = clipped;
    }
  }
  if (open) groups.push_back(group);
  return groups;
}

}  // namespace lumenplate
