/*
 * Lays out, routes events to and hit-tests a single child, and turns pointer activity over the
 * child's bounds into published messages. The content sees each event first; only what it leaves
 * uncaptured is examined here.
 */
#include "toolkit/mouse_area.h"

namespace toolkit {

// Takes the child's size as its own, so the area covers exactly its content.
Node MouseAreaWidget::layout(Tree& tree, const Limits& limits) const {
  Node child = content->layout(tree.children[0], limits);
  const Size size = child.size();
  return Node(size, {std::move(child)});
}

Status MouseAreaWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                                 const Rectangle& viewport) {
  if (content->on_event(tree.children[0], event, layout.child(0), cursor, shell, viewport) == Status::Captured) {
    return Status::Captured;
  }
  auto& state = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  const auto* m = std::get_if<mouse::Event>(&event);
  if (!m) return Status::Ignored;

  const bool over = cursor.is_over(bounds);
  // Enter and exit are judged on moves and on leaving the window; the inside flag keeps each from
  // repeating, and these events are never captured.
  if (std::holds_alternative<mouse::CursorMoved>(*m) || std::holds_alternative<mouse::CursorLeft>(*m)) {
    if (over && !state.inside) {
      state.inside = true;
      if (on_enter) shell.publish(on_enter());
    } else if (!over && state.inside) {
      state.inside = false;
      if (on_exit) shell.publish(on_exit());
    }
    return Status::Ignored;
  }
  // Presses, releases and scrolls outside the bounds are left alone.
  if (!over) return Status::Ignored;

  if (const auto* press = std::get_if<mouse::ButtonPressed>(m)) {
    if (press->button == mouse::Button::Left && on_press) {
      shell.publish(on_press());
      return Status::Captured;
    }
    if (press->button == mouse::Button::Right && on_right_press) {
      shell.publish(on_right_press());
      return Status::Captured;
    }
    // An unhandled button is still swallowed when opaque, which keeps it from widgets beneath.
    return opaque ? Status::Captured : Status::Ignored;
  }
  if (const auto* release = std::get_if<mouse::ButtonReleased>(m)) {
    if (release->button == mouse::Button::Left && on_release) {
      shell.publish(on_release());
      return Status::Captured;
    }
    return opaque ? Status::Captured : Status::Ignored;
  }
  if (std::holds_alternative<mouse::WheelScrolled>(*m) && opaque) return Status::Captured;
  return Status::Ignored;
}

mouse::Interaction MouseAreaWidget::mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                                      const Rectangle& viewport, const Theme& theme) const {
  auto inner = content->mouse_interaction(tree.children[0], layout.child(0), cursor, viewport, theme);
  // The content's own cursor wins; only otherwise does the area's interaction, or Idle for an
  // opaque area, apply.
  if (inner != mouse::Interaction::None) return inner;
  if (cursor.is_over(layout.bounds())) {
    if (interaction) return *interaction;
    if (opaque) return mouse::Interaction::Idle;
  }
  return mouse::Interaction::None;
}

bool MouseAreaWidget::hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const {
  // An opaque area counts as hit anywhere in its bounds, even where the content is not.
  if (opaque && layout.bounds().contains(point)) return true;
  return content->hits(tree.children[0], layout.child(0), point, theme);
}

}  // namespace toolkit
