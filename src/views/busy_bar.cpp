/*
 * Draws the indeterminate busy bar: a track filling the bounds and a bar 0.3 of its width, whose
 * place follows a cosine of the elapsed time.
 */
#include "src/views/busy_bar.h"

#include <cmath>
#include <numbers>

namespace tarnwick {

namespace tk = toolkit;

namespace {
constexpr float ROUND_SECONDS = 2.4f;
constexpr float BAR_SHARE = 0.3f;
constexpr float RADIUS = 2;
}  // namespace

float busy_bar_position(float seconds) {
  const float t = seconds > 0 ? seconds : 0;
  // Example with 2.4 s per round: 0 at t=0, 0.5 at 0.6 s, 1 at 1.2 s and back to 0 at 2.4 s; a
  // negative time counts as 0.
  return (1 - std::cos(2 * std::numbers::pi_v<float> * t / ROUND_SECONDS)) * 0.5f;
}

void draw_busy_bar(tk::Renderer& renderer, const tk::Rectangle& bounds, float seconds, const tk::Theme& theme) {
  const tk::Border border{tk::Color::transparent, 0, tk::Radius(RADIUS)};
  renderer.fill_quad(tk::Quad{bounds, border, {}, true}, theme.extended().background.strong.color);
  const float bar = bounds.width * BAR_SHARE;
  // The bar travels only the track width minus its own width, so it never leaves the track; with a
  // width of 200 the bar is 60 and it moves over 140.
  const float x = bounds.x + (bounds.width - bar) * busy_bar_position(seconds);
  renderer.fill_quad(tk::Quad{tk::Rectangle{x, bounds.y, bar, bounds.height}, border, {}, true},
                     theme.extended().primary.base.color);
}

tk::QuadCanvas busy_bar(float width, float height, std::function<tk::Instant()> now) {
  auto canvas = tk::widget::quad_canvas(tk::Length::fixed(width), tk::Length::fixed(height), draw_busy_bar).animate();
  if (now) return std::move(canvas).clock(std::move(now));
  return canvas;
}

}  // namespace tarnwick
