/*
 * Styles and draws a progress bar. The four named styles differ only in the bar's colour. Each
 * shares a trough in the theme's strong background level and a corner radius of 2. Drawing fills
 * the whole bounds as the trough. It then fills a bar from the left edge whose width is the
 * bounds' width times fraction().
 */
#include "toolkit/progress_bar.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace progress_bar {

namespace {
Style with_bar(const Theme& theme, Color bar) {
  Style s;
  s.background = Background(theme.extended().background.strong.color);
  s.bar = Background(bar);
  s.border.radius = Radius(2);
  return s;
}
}  // namespace

Style primary(const Theme& theme) { return with_bar(theme, theme.extended().primary.base.color); }
Style secondary(const Theme& theme) { return with_bar(theme, theme.extended().secondary.base.color); }
Style success(const Theme& theme) { return with_bar(theme, theme.extended().success.base.color); }
Style danger(const Theme& theme) { return with_bar(theme, theme.extended().danger.base.color); }

}  // namespace progress_bar

float ProgressBar::fraction() const {
  const float lo = std::min(min_, max_);
  const float hi = std::max(min_, max_);
  // If min equals max or the value is NaN, the bar is empty, which avoids a division by zero. Min
  // and max given the wrong way round are swapped above: min 10, max 0, value 5 gives (5 - 0) / 10
  // = 0.5.
  if (!(hi > lo) || std::isnan(value_)) return 0;
  return (std::clamp(value_, lo, hi) - lo) / (hi - lo);
}

Node ProgressBar::layout(Tree&, const Limits& limits) const { return Node(limits.resolve(width_, height_, {0, 0})); }

void ProgressBar::draw(const Tree&, Renderer& renderer, const Theme& theme, const Defaults&, Layout layout,
                       mouse::Cursor, const Rectangle&) const {
  const Rectangle b = layout.bounds();
  const progress_bar::Style s = style_(theme);
  renderer.fill_quad(Quad{b, s.border, {}, true}, s.background);
  const float w = b.width * fraction();
  // An empty fraction draws no bar quad at all.
  if (w > 0) {
    // The bar takes the trough's corner radius but no border width or colour of its own.
    Quad bar{{b.x, b.y, w, b.height}, Border{Color::transparent, 0, s.border.radius}, {}, true};
    renderer.fill_quad(bar, s.bar);
  }
}

}  // namespace toolkit
