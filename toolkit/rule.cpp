/*
 * Sizes and draws a rule. It fills along its axis and is thickness_ across it. Draw fills a single
 * quad whose extent along the axis depends on the style's fill mode.
 */
#include "toolkit/rule.h"

#include <algorithm>

namespace toolkit {

namespace rule {

Style default_style(const Theme& theme) {
  Style s;
  s.color = theme.extended().background.strong.color;
  return s;
}

}  // namespace rule

Sizing Rule::size() const {
  if (axis_ == Axis::Horizontal) return {Length::fill(), Length::fixed(thickness_)};
  return {Length::fixed(thickness_), Length::fill()};
}

Node Rule::layout(Tree&, const Limits& limits) const {
  const Sizing s = size();
  return Node(limits.resolve(s.width, s.height, {0, 0}));
}

void Rule::draw(const Tree&, Renderer& renderer, const Theme& theme, const Defaults&, Layout layout, mouse::Cursor,
                const Rectangle&) const {
  const Rectangle b = layout.bounds();
  const rule::Style s = style_(theme);
  const bool horizontal = axis_ == Axis::Horizontal;
  const float length = horizontal ? b.width : b.height;
  float start = 0;
  float span = length;
  if (const auto* p = std::get_if<rule::Percent>(&s.fill_mode)) {
    // Percent draws a centred part of the length, with percents outside 0..100 clamped. Length 200
    // at 25 percent gives a span of 50 starting at 75.
    span = length * std::clamp(p->percent, 0.0f, 100.0f) / 100.0f;
    start = (length - span) / 2;
  } else if (const auto* p = std::get_if<rule::Padded>(&s.fill_mode)) {
    // Padded insets the line from both ends. With length 100, start 10 and end 20, the line starts
    // at 10 and spans 70. Oversized padding floors the span at zero.
    start = std::min(p->start, length);
    span = std::max(0.0f, length - p->start - p->end);
  }
  const Rectangle line = horizontal ? Rectangle{b.x + start, b.y, span, b.height}
                                    : Rectangle{b.x, b.y + start, b.width, span};
  Quad quad;
  quad.bounds = line;
  quad.border.radius = s.radius;
  quad.snap = s.snap;
  renderer.fill_quad(quad, Background(s.color));
}

}  // namespace toolkit
