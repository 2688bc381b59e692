#pragma once
// Grouping the damaged regions of a frame before it is presented: what lies
// outside the window goes, slivers are ignored, and neighbours merge while
// merging wastes little area.
#include <vector>

#include "toolkit/core/geometry.h"

namespace lumenplate {

// Merging two groups may waste at most this much area, in square units.
inline constexpr float damage_merge_waste = 20'000.0f;

// Takes the damage rectangles over and returns the groups to redraw within
// `bounds` (the window: origin (0, 0) and its size). Rectangles are visited
// by the distance of their centre from the origin; each is clipped to the
// bounds, dropped when less than 1 unit wide or high, and merged into the
// current group when the union wastes at most `damage_merge_waste`.
std::vector<toolkit::Rectangle> group_damage(std::vector<toolkit::Rectangle> damage, const toolkit::Rectangle& bounds);

}  // namespace lumenplate
