/*
 * Shows its content as usual and, while the pointer is over it, a bubble drawn later above the
 * rest of the frame. layout lays out both children but returns only the content's node; it keeps
 * the tip's node in State, so layout must run before draw reads it. draw hands the bubble to the
 * renderer as a deferred call that is placed by bubble_bounds against the window it is given.
 * on_event tracks hover only to ask for redraws.
 */
#include "toolkit/tooltip.h"

#include <algorithm>

namespace toolkit {

Node TooltipWidget::layout(Tree& tree, const Limits& limits) const {
  Node node = content->layout(tree.children[0], limits);
  auto& state = tree.state.get<State>();
  // Room for the tip's content is max_width less the horizontal padding, never negative: 200 wide
  // with 8 on each side leaves 184, and the default infinity stays infinite.
  const float room = std::max(0.0f, max_width - padding.horizontal());
  state.tip = tip->layout(tree.children[1], Limits({0, 0}, {room, std::numeric_limits<float>::infinity()}));
  state.tip.move_to({0, 0});
  const Size size = node.size();
  node.move_to({0, 0});
  // The node holds only the content, at the origin, so layout.child(0) and the default child walks
  // never see the tip.
  return Node(size, {std::move(node)});
}

Rectangle TooltipWidget::bubble_bounds(const Rectangle& b, Size bubble, std::optional<Point> pointer,
                                       const Rectangle& window) const {
  const Point c = b.center();
  Point at;
  switch (position) {
    case tooltip::Position::Top: at = {c.x - bubble.width / 2, b.y - gap - bubble.height}; break;
    case tooltip::Position::Bottom: at = {c.x - bubble.width / 2, b.y + b.height + gap}; break;
    case tooltip::Position::Left: at = {b.x - gap - bubble.width, c.y - bubble.height / 2}; break;
    case tooltip::Position::Right: at = {b.x + b.width + gap, c.y - bubble.height / 2}; break;
    // With no pointer position the bubble sits above the control's centre instead.
    case tooltip::Position::FollowCursor: {
      const Point p = pointer.value_or(c);
      at = {p.x - bubble.width / 2, p.y - gap - bubble.height};
      break;
    }
  }
  if (snap_within_viewport) {
    // Pushed back inside; a bubble larger than the window keeps its top left inside.
    at.x = std::max(window.x, std::min(at.x, window.x + window.width - bubble.width));
    at.y = std::max(window.y, std::min(at.y, window.y + window.height - bubble.height));
  }
  return Rectangle::at(at, bubble);
}

void TooltipWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                         Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const {
  content->draw(tree.children[0], renderer, theme, defaults, layout.child(0), cursor, viewport);
  const Rectangle bounds = layout.bounds();
  if (!cursor.is_over(bounds)) return;
  // The deferred call keeps references to the tree, the theme and this widget, so it must run
  // while they live; defaults, bounds and cursor are copied.
  renderer.defer([this, &tree, &theme, defaults, bounds, cursor](Renderer& r, const Rectangle& window) {
    const Node& tip_node = tree.state.get<State>().tip;
    // The bubble is the tip's laid-out size plus the padding, placed against the window the
    // renderer passes at that time.
    const Rectangle bubble = bubble_bounds(bounds, tip_node.size() + padding.total(), cursor.position, window);
    const container::Style look = style(theme);
    draw_background(r, look, bubble);
    Defaults inner = defaults;
    // The style's text colour reaches the tip's content only, through a copy of the defaults.
    if (look.text_color) inner.text_color = *look.text_color;
    tip->draw(tree.children[1], r, theme, inner, Layout(tip_node, {bubble.x + padding.left, bubble.y + padding.top}),
              cursor, window);
  });
}

Status TooltipWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                               const Rectangle& viewport) {
  // The content gets every event first, and its status is returned as it is; the tooltip never
  // captures.
  const Status status = content->on_event(tree.children[0], event, layout.child(0), cursor, shell, viewport);
  auto& state = tree.state.get<State>();
  const bool over = cursor.is_over(layout.bounds());
  const bool moved = std::holds_alternative<mouse::Event>(event) &&
                     std::holds_alternative<mouse::CursorMoved>(std::get<mouse::Event>(event));
  // Redraws when hover starts or ends, and on every pointer move while a follow-cursor bubble is
  // showing.
  if (over != state.hovered || (over && moved && position == tooltip::Position::FollowCursor)) {
    shell.request_redraw();
  }
  state.hovered = over;
  return status;
}

}  // namespace toolkit
