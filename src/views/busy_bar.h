#pragma once
// The busy bar: an indeterminate progress bar, a short gold bar sliding to
// and fro across a dim track, easing at both ends (one round in 2.4 s).
#include <functional>

#include "toolkit/quad_canvas.h"
#include "toolkit/theme.h"

namespace tarnwick {

// The bar's place along the track at `seconds` after it appeared: 0 at the
// left end, 1 at the right end.
float busy_bar_position(float seconds);

// Draws the track over `bounds`, then the bar, 0.3 of the width, at `seconds`.
void draw_busy_bar(toolkit::Renderer& renderer, const toolkit::Rectangle& bounds, float seconds,
                   const toolkit::Theme& theme);

// A busy bar of fixed size. Its clock starts when it first appears and keeps
// running across rebuilds while it stays in place; `now` replaces the clock
// that stamps that start (tests).
toolkit::QuadCanvas busy_bar(float width, float height, std::function<toolkit::Instant()> now = {});

}  // namespace tarnwick
