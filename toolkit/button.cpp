/*
 * Gives the built-in button styles and the widget that lays out, draws and handles input for one
 * content child. The style functions turn a Status into colours. ButtonWidget::status picks that
 * Status from whether on_press is set, where the pointer is and the pressed flag in the tree
 * state. draw records the status it drew, and on_event compares it with the current one so it asks
 * for a redraw only when the look changes. Events reach the content first, and a capture there
 * keeps the button from acting on them.
 */
#include "toolkit/button.h"

#include "toolkit/container.h"

namespace toolkit {

namespace button {

namespace {

// Every filled style has corner radius 2. Active and Pressed share the base shade, Hovered uses
// the strong shade, and Disabled halves the alpha of the base colour and text, so an alpha of 1
// becomes 0.5.
Style filled(const palette::Shades& shades, Status status) {
  Style s;
  s.border.radius = Radius(2);
  switch (status) {
    case Status::Active:
    case Status::Pressed:
      s.background = Background(shades.base.color);
      s.text_color = shades.base.text;
      break;
    case Status::Hovered:
      s.background = Background(shades.strong.color);
      s.text_color = shades.strong.text;
      break;
    case Status::Disabled:
      s.background = Background(shades.base.color.with_alpha(shades.base.color.a * 0.5f));
      s.text_color = shades.base.text.with_alpha(shades.base.text.a * 0.5f);
      break;
  }
  return s;
}

}  // namespace

Style primary(const Theme& theme, Status status) { return filled(theme.extended().primary, status); }
Style secondary(const Theme& theme, Status status) { return filled(theme.extended().secondary, status); }
Style success(const Theme& theme, Status status) { return filled(theme.extended().success, status); }
Style danger(const Theme& theme, Status status) { return filled(theme.extended().danger, status); }

// Leaves the background unset and changes only the text colour. Hover and press borrow the primary
// shades, and Disabled halves the alpha of the palette text.
Style text(const Theme& theme, Status status) {
  Style s;
  const Color base = theme.palette().text;
  switch (status) {
    case Status::Active: s.text_color = base; break;
    case Status::Hovered: s.text_color = theme.extended().primary.base.color; break;
    case Status::Pressed: s.text_color = theme.extended().primary.strong.color; break;
    case Status::Disabled: s.text_color = base.with_alpha(base.a * 0.5f); break;
  }
  return s;
}

}  // namespace button

// The sizes start as the content's own sizing passed through fluid(), until the builder's width or
// height replaces them.
ButtonWidget::ButtonWidget(std::unique_ptr<Widget> c) : content(std::move(c)) {
  const Sizing inner = content->size();
  width = inner.width.fluid();
  height = inner.height.fluid();
}

// The child gets the limits shrunk by the total padding and then loosened. The button resolves to
// the child's size plus that padding, and the child sits at the left and top padding.
Node ButtonWidget::layout(Tree& tree, const Limits& outer) const {
  const Limits limits = outer.width(width).height(height);
  Node child = content->layout(tree.children[0], limits.shrink(padding.total()).loose());
  const Size size = limits.resolve(width, height, child.size() + padding.total());
  child.move_to({padding.left, padding.top});
  return Node(size, {std::move(child)});
}

button::Status ButtonWidget::status(const State& state, const Rectangle& bounds, mouse::Cursor cursor) const {
  // Checked first, so a button without a message never shows hover or press.
  if (!on_press) return button::Status::Disabled;
  if (cursor.is_over(bounds)) return state.pressed ? button::Status::Pressed : button::Status::Hovered;
  return button::Status::Active;
}

void ButtonWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                        Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const {
  const auto& state = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  const button::Status st = status(state, bounds, cursor);
  // Written through the mutable field from this const method, for on_event to compare against.
  state.drawn = st;
  const button::Style s = style(theme, st);

  container::Style look;
  look.background = s.background;
  look.border = s.border;
  look.shadow = s.shadow;
  look.snap = s.snap;
  draw_background(renderer, look, bounds);

  Defaults inner = defaults;
  inner.text_color = s.text_color;
  // The background is already drawn, so an empty intersection skips only the content.
  if (clip) {
    auto visible = bounds.intersection(viewport);
    if (!visible) return;
    renderer.push_clip(*visible);
    content->draw(tree.children[0], renderer, theme, inner, layout.child(0), cursor, *visible);
    renderer.pop_clip();
  } else {
    content->draw(tree.children[0], renderer, theme, inner, layout.child(0), cursor, viewport);
  }
}

Status ButtonWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                              const Rectangle& viewport) {
  // A capture by the content, for example by a nested button, keeps this button from also
  // pressing.
  if (content->on_event(tree.children[0], event, layout.child(0), cursor, shell, viewport) == Status::Captured) {
    return Status::Captured;
  }
  auto& state = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  Status result = Status::Ignored;

  if (const auto* m = std::get_if<mouse::Event>(&event)) {
    if (const auto* press = std::get_if<mouse::ButtonPressed>(m)) {
      // A press starts only on an enabled button under the pointer.
      if (press->button == mouse::Button::Left && on_press && cursor.is_over(bounds)) {
        state.pressed = true;
        result = Status::Captured;
      }
    } else if (const auto* release = std::get_if<mouse::ButtonReleased>(m)) {
      // Releasing anywhere ends the press and is captured, but only a release still over the
      // bounds sends the message. Dragging off the button cancels the press.
      if (release->button == mouse::Button::Left && state.pressed) {
        state.pressed = false;
        if (on_press && cursor.is_over(bounds)) shell.publish(on_press());
        result = Status::Captured;
      }
    } else if (std::holds_alternative<mouse::CursorLeft>(*m)) {
      // Leaving the window clears the press, so a later release sends nothing.
      state.pressed = false;
    }
  }

  // Draw again when the look changes (hover, press).
  if (state.drawn && *state.drawn != status(state, bounds, cursor)) shell.request_redraw();
  return result;
}

mouse::Interaction ButtonWidget::mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                                   const Rectangle& viewport, const Theme& theme) const {
  // The pointer cursor shows only on an enabled button. Otherwise the content decides.
  if (on_press && cursor.is_over(layout.bounds())) return mouse::Interaction::Pointer;
  return content->mouse_interaction(tree.children[0], layout.child(0), cursor, viewport, theme);
}

// The whole bounds count as a hit, whatever the content covers.
bool ButtonWidget::hits(const Tree&, Layout layout, Point point, const Theme&) const {
  return layout.bounds().contains(point);
}

}  // namespace toolkit
