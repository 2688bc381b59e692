/*
 * Lays out, draws and handles input for a check box with an optional label, and defines its
 * default style. layout() shapes the label paragraph and the check-mark glyph into the tree state,
 * so it has to run before draw(), which paints from those paragraphs. draw() also records the
 * status it painted. on_event() remembers a left press in state, publishes the toggle message on
 * release, and asks for a redraw when the current status differs from the one last drawn. status()
 * turns on_toggle and the cursor into Disabled, Hovered or Active, and draw, on_event and
 * current_style all use it.
 */
#include "toolkit/checkbox.h"

#include <algorithm>

#include "lumenplate/icon_font.h"
#include "toolkit/icon_glyph.h"
#include "toolkit/text.h"

namespace toolkit {

namespace checkbox {

// Builds the Active look first and overrides only what each status changes. text_color stays empty
// except when Disabled, so the label otherwise takes the colour handed down.
Style primary(const Theme& theme, Status status, bool checked) {
  const auto& p = theme.extended();
  Style s;
  s.border = Border{p.background.strong.color, 1, Radius(2)};
  s.background = Background(checked ? p.primary.base.color : p.background.weakest.color);
  s.icon_color = p.primary.base.text;
  switch (status) {
    case Status::Active: break;
    case Status::Hovered:
      s.background = Background(checked ? p.primary.strong.color : p.background.weak.color);
      // When hovered, an unchecked box also gets a darker border, not just a new background.
      s.border.color = checked ? p.primary.strong.color : p.background.stronger.color;
      break;
    case Status::Disabled:
      s.background = Background(p.background.weak.color);
      s.icon_color = p.secondary.base.color;
      s.text_color = p.secondary.base.color;
      break;
  }
  return s;
}

}  // namespace checkbox

Node CheckboxWidget::layout(Tree& tree, const Limits& outer) const {
  auto& st = tree.state.get<State>();
  const Limits limits = outer.width(width);
  toolkit::Text t;
  t.content = label;
  t.size = text_size.value_or(text_defaults().size);
  t.font = font.value_or(text_defaults().font);
  // The label may only wrap in the width left after the box and the gap. With a max width of 100,
  // box 16 and spacing 8, it wraps at 76. A negative remainder is clamped to 0.
  t.bounds = Size{std::max(0.0f, limits.max().width - box_size - spacing), limits.max().height};
  t.wrapping = wrap_mode::word;
  lumenplate::refresh_holder(st.label, t);
  // The mark is sized to 80% of the box, so a 16 box gets a 12.8 glyph.
  refresh_icon(st.mark, lumenplate::kIconCheck, box_size * 0.8f);
  const Size text = lumenplate::min_bounds(st.label.paragraph);
  // The gap counts only when there is a label. With box 16, spacing 8 and text 40 wide, the width
  // is 64; with an empty label it is just 16.
  const Size intrinsic{box_size + (label.empty() ? 0 : spacing + text.width), std::max(box_size, text.height)};
  return Node(limits.resolve(width, Length::shrink(), intrinsic));
}

checkbox::Status CheckboxWidget::status(const Rectangle& bounds, mouse::Cursor cursor) const {
  if (!on_toggle) return checkbox::Status::Disabled;
  return cursor.is_over(bounds) ? checkbox::Status::Hovered : checkbox::Status::Active;
}

void CheckboxWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                          Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const {
  const auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  const checkbox::Status now = status(bounds, cursor);
  // drawn is mutable so this const draw can record the painted status for on_event to compare
  // against.
  st.drawn = now;
  const checkbox::Style s = style(theme, now, checked);
  // Centres the box vertically. With bounds 30 high and box 16, its top sits 7 below bounds.y.
  const Rectangle box{bounds.x, bounds.y + (bounds.height - box_size) / 2, box_size, box_size};
  renderer.fill_quad(Quad{box, s.border, {}, true}, s.background);
  // The mark is drawn only when checked, in every status, Disabled included.
  if (checked) draw_icon(renderer, st.mark, box, s.icon_color, viewport);
  if (!label.empty()) {
    const Size text = lumenplate::min_bounds(st.label.paragraph);
    // The label starts past the box and the gap, and is centred vertically on its own measured
    // height.
    const Rectangle at{box.x + box_size + spacing, bounds.y + (bounds.height - text.height) / 2,
                       std::max(0.0f, bounds.width - box_size - spacing), text.height};
    renderer.fill_paragraph(st.label.paragraph, at, s.text_color.value_or(defaults.text_color), Color::transparent,
                            viewport);
  }
}

toolkit::Status CheckboxWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor,
                                         Shell& shell, const Rectangle&) {
  auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  toolkit::Status result = toolkit::Status::Ignored;
  if (const auto* m = std::get_if<mouse::Event>(&event)) {
    if (const auto* press = std::get_if<mouse::ButtonPressed>(m)) {
      // A press is taken only when the box is enabled and the cursor is over its bounds. pressed
      // marks that this widget owns the later release.
      if (press->button == mouse::Button::Left && on_toggle && cursor.is_over(bounds)) {
        st.pressed = true;
        result = toolkit::Status::Captured;
      }
    } else if (const auto* release = std::get_if<mouse::ButtonReleased>(m)) {
      if (release->button == mouse::Button::Left && st.pressed) {
        st.pressed = false;
        // Publishes the negated state only if the release lands over the bounds. Releasing
        // elsewhere cancels the click but still captures the event.
        if (on_toggle && cursor.is_over(bounds)) shell.publish(on_toggle(!checked));
        result = toolkit::Status::Captured;
      }
    } else if (std::holds_alternative<mouse::CursorLeft>(*m)) {
      // Leaving the window drops the press, so a later release cannot toggle.
      st.pressed = false;
    }
  }
  // Catches hover changes caused by plain cursor moves. It does nothing until a first draw has
  // recorded a status.
  if (st.drawn && *st.drawn != status(bounds, cursor)) shell.request_redraw();
  return result;
}

mouse::Interaction CheckboxWidget::mouse_interaction(const Tree&, Layout layout, mouse::Cursor cursor,
                                                     const Rectangle&, const Theme&) const {
  if (!cursor.is_over(layout.bounds())) return mouse::Interaction::None;
  // A disabled box shows NotAllowed while the cursor is over it.
  return on_toggle ? mouse::Interaction::Pointer : mouse::Interaction::NotAllowed;
}

// The whole bounds, label included, count as a hit.
bool CheckboxWidget::hits(const Tree&, Layout layout, Point point, const Theme&) const {
  return layout.bounds().contains(point);
}

}  // namespace toolkit
