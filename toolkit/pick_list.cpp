/*
 * Draws a pick list as a one-line box that shows the chosen label or the placeholder, and opens a
 * menu overlay of all labels on a left click. layout shapes every label into state, which draw and
 * the overlay reuse. on_event sets state.open, and overlays then adds a MenuOverlay that reads and
 * writes that same state. Choosing an option publishes on_select's message and closes the menu.
 * Without on_select the list is disabled and never opens.
 */
#include "toolkit/pick_list.h"

#include <algorithm>
#include <cmath>

#include "lumenplate/icon_font.h"
#include "toolkit/container.h"
#include "toolkit/icon_glyph.h"
#include "toolkit/text.h"

namespace toolkit {

namespace pick_list {

// Every status shares the base look; hover and open states only recolour the border, and disabled
// mutes the text and handle.
Style default_style(const Theme& theme, Status status) {
  const auto& p = theme.extended();
  Style s;
  s.background = Background(p.background.weak.color);
  s.text_color = theme.palette().text;
  s.placeholder_color = p.secondary.base.color;
  s.handle_color = theme.palette().text;
  s.border = Border{p.background.strong.color, 1, Radius(2)};
  switch (status) {
    case Status::Active: break;
    case Status::Hovered:
    case Status::Opened:
    case Status::OpenedHovered: s.border.color = p.primary.strong.color; break;
    case Status::Disabled:
      s.text_color = p.secondary.base.color;
      s.handle_color = p.secondary.base.color;
      break;
  }
  return s;
}

}  // namespace pick_list

namespace menu {

Style default_style(const Theme& theme) {
  const auto& p = theme.extended();
  Style s;
  s.background = Background(p.background.weak.color);
  s.border = Border{p.background.strong.color, 1, Radius(0)};
  s.text_color = theme.palette().text;
  s.selected_text_color = p.primary.strong.text;
  s.selected_background = Background(p.primary.strong.color);
  return s;
}

}  // namespace menu

namespace {

// Space between the label text and the arrow handle.
constexpr float kHandleGap = 8;

// The open menu of one pick list, above everything.
class MenuOverlay final : public Overlay {
 public:
  // The menu's bounds are fixed when the overlay is built from the list's bounds and the window.
  MenuOverlay(const PickListWidget& list, PickListWidget::State& state, Rectangle list_bounds, Rectangle window)
      : list_(list), state_(state), bounds_(list.menu_bounds(list_bounds, window)) {}

  void draw(Renderer& renderer, const Theme& theme, const Defaults&, mouse::Cursor) const override {
    const menu::Style s = list_.menu_style(theme);
    renderer.fill_quad(Quad{bounds_, s.border, s.shadow, true}, s.background);
    const float inset = s.border.width;
    // Clips to inside the top and bottom border, so scrolled options don't paint over it.
    const Rectangle inner{bounds_.x, bounds_.y + inset, bounds_.width, std::max(0.0f, bounds_.height - 2 * inset)};
    renderer.push_clip(inner);
    const float h = list_.option_height();
    for (std::size_t i = 0; i < list_.labels.size(); ++i) {
      const Rectangle option = option_bounds(i);
      // Skips options wholly above or below the visible part.
      if (option.y + h < inner.y || option.y > inner.y + inner.height) continue;
      const bool hovered = state_.hovered == i;
      if (hovered) {
        renderer.fill_quad(Quad{Rectangle{option.x + inset, option.y, option.width - 2 * inset, option.height}, {}, {}, true},
                           s.selected_background);
      }
      // An option's text is drawn only if a shaped paragraph exists for it.
      if (i < state_.options.size()) {
        const auto& para = state_.options[i].paragraph;
        const Size text = lumenplate::min_bounds(para);
        const Rectangle at{option.x + list_.padding.left, option.y + (h - text.height) / 2,
                           std::max(0.0f, option.width - list_.padding.horizontal()), text.height};
        renderer.fill_paragraph(para, at, hovered ? s.selected_text_color : s.text_color, Color::transparent, inner);
      }
    }
    renderer.pop_clip();
  }

  toolkit::Status on_event(const Event& event, mouse::Cursor cursor, Shell& shell) override {
    if (const auto* m = std::get_if<mouse::Event>(&event)) {
      if (const auto* moved = std::get_if<mouse::CursorMoved>(m)) {
        const auto under = option_at(moved->position);
        // Moving onto a gap or outside the menu keeps the previous highlight.
        if (under && under != state_.hovered) {
          state_.hovered = under;
          shell.request_redraw();
        }
        return toolkit::Status::Ignored;
      }
      if (const auto* press = std::get_if<mouse::ButtonPressed>(m)) {
        // Any press is handled here: a left press on an option chooses it, a press outside the
        // menu closes it, and other presses inside are only consumed.
        const auto under = cursor.position ? option_at(*cursor.position) : std::nullopt;
        if (under && press->button == mouse::Button::Left) {
          choose(*under, shell);
        } else if (!cursor.is_over(bounds_)) {
          close(shell);
        }
        // A click while the menu is open belongs to it, wherever it lands.
        return toolkit::Status::Captured;
      }
      if (const auto* wheel = std::get_if<mouse::WheelScrolled>(m); wheel && cursor.is_over(bounds_)) {
        // Line scrolls move three options per line, so delta.y = -1 with 30 px options scrolls 90
        // px down; the offset is clamped to [0, max_offset].
        const float dy = wheel->delta.unit == mouse::ScrollDelta::Unit::Lines ? wheel->delta.y * list_.option_height() * 3
                                                                               : wheel->delta.y;
        state_.menu_offset = std::clamp(state_.menu_offset - dy, 0.0f, max_offset());
        // Re-aims the highlight at the option now under the cursor, keeping the old one (or 0)
        // when there is none.
        if (cursor.position) state_.hovered = option_at(*cursor.position).value_or(state_.hovered.value_or(0));
        shell.request_redraw();
        return toolkit::Status::Captured;
      }
      // Releases over the menu are consumed so nothing beneath reacts to them.
      if (std::holds_alternative<mouse::ButtonReleased>(*m) && cursor.is_over(bounds_)) return toolkit::Status::Captured;
      return toolkit::Status::Ignored;
    }
    if (const auto* k = std::get_if<keyboard::Event>(&event)) {
      const auto* press = std::get_if<keyboard::KeyPressed>(k);
      if (!press) return toolkit::Status::Ignored;
      const std::size_t n = list_.labels.size();
      if (press->key.is(keyboard::Named::Escape)) {
        close(shell);
        return toolkit::Status::Captured;
      }
      if (press->key.is(keyboard::Named::ArrowDown) && n > 0) {
        // Down from nothing starts at the first option; otherwise it steps down and stops at the
        // last.
        state_.hovered = state_.hovered ? std::min(*state_.hovered + 1, n - 1) : 0;
        keep_visible(*state_.hovered);
        shell.request_redraw();
        return toolkit::Status::Captured;
      }
      if (press->key.is(keyboard::Named::ArrowUp) && n > 0) {
        // Up stops at the first option; with nothing highlighted it also lands on the first.
        state_.hovered = state_.hovered && *state_.hovered > 0 ? *state_.hovered - 1 : 0;
        keep_visible(*state_.hovered);
        shell.request_redraw();
        return toolkit::Status::Captured;
      }
      // Enter only chooses a highlighted option that still exists.
      if (press->key.is(keyboard::Named::Enter) && state_.hovered && *state_.hovered < n) {
        choose(*state_.hovered, shell);
        return toolkit::Status::Captured;
      }
    }
    return toolkit::Status::Ignored;
  }

  mouse::Interaction mouse_interaction(mouse::Cursor cursor) const override {
    return cursor.position && option_at(*cursor.position) ? mouse::Interaction::Pointer : mouse::Interaction::Idle;
  }
  bool hits(Point point) const override { return bounds_.contains(point); }
  std::vector<OverlayEntry> entries() const override {
    std::vector<OverlayEntry> out;
    for (std::size_t i = 0; i < list_.labels.size(); ++i) out.push_back({list_.labels[i], option_bounds(i)});
    return out;
  }

 private:
  Rectangle option_bounds(std::size_t i) const {
    const float h = list_.option_height();
    // Option i sits i heights below the top border, shifted up by the scroll offset; with a 1 px
    // border, 30 px options and offset 40, option 2 starts 1 + 60 - 40 = 21 px below the menu top.
    return {bounds_.x, bounds_.y + list_.menu_style_border() + static_cast<float>(i) * h - state_.menu_offset, bounds_.width, h};
  }
  std::optional<std::size_t> option_at(Point p) const {
    if (!bounds_.contains(p)) return std::nullopt;
    for (std::size_t i = 0; i < list_.labels.size(); ++i) {
      if (option_bounds(i).contains(p)) return i;
    }
    return std::nullopt;
  }
  float max_offset() const {
    // Total content height minus the visible height; 10 options of 30 px, a 1 px border and a 200
    // px menu give 300 + 2 - 200 = 102.
    return std::max(0.0f, static_cast<float>(list_.labels.size()) * list_.option_height() + 2 * list_.menu_style_border() -
                              bounds_.height);
  }
  void keep_visible(std::size_t i) {
    const Rectangle o = option_bounds(i);
    const float border = list_.menu_style_border();
    // Scrolls up just enough to show an option cut off at the top, or down for one cut off at the
    // bottom.
    if (o.y < bounds_.y + border) state_.menu_offset -= bounds_.y + border - o.y;
    if (o.y + o.height > bounds_.y + bounds_.height - border) {
      state_.menu_offset += o.y + o.height - (bounds_.y + bounds_.height - border);
    }
    state_.menu_offset = std::clamp(state_.menu_offset, 0.0f, max_offset());
  }
  void choose(std::size_t i, Shell& shell) {
    if (list_.on_select) shell.publish(list_.on_select(i));
    close(shell);
  }
  void close(Shell& shell) {
    // Once open is false, overlays stops producing the menu.
    state_.open = false;
    state_.hovered.reset();
    shell.request_redraw();
  }

  const PickListWidget& list_;
  PickListWidget::State& state_;
  Rectangle bounds_;
};

}  // namespace

float PickListWidget::text_px() const { return text_size.value_or(text_defaults().size); }

float PickListWidget::option_height() const {
  // An option's height is one line of text plus vertical padding, the same as the closed box's
  // intrinsic height.
  return LineHeight().to_absolute(text_px()) + padding.vertical();
}

float PickListWidget::menu_style_border() const {
  // The border width is read from a default-constructed Theme rather than the theme in use, so
  // layout and the overlay can get it without a theme at hand.
  static const Theme reference;
  return menu_style(reference).border.width;
}

Rectangle PickListWidget::menu_bounds(const Rectangle& b, const Rectangle& window) const {
  const float border = menu_style_border();
  // The menu wants room for all options plus both borders, capped at menu_max_height.
  const float wanted = std::min(static_cast<float>(labels.size()) * option_height() + 2 * border, menu_max_height);
  const float below = window.y + window.height - (b.y + b.height);
  const float above = b.y - window.y;
  // Opens downward when it fits below, or when below has at least as much space as above; needing
  // 200 px with 150 below and 300 above, it opens upward at 200 px tall.
  if (wanted <= below || below >= above) {
    // The height is clipped to the space below and is never negative.
    return {b.x, b.y + b.height, b.width, std::max(0.0f, std::min(wanted, below))};
  }
  const float h = std::min(wanted, above);
  return {b.x, b.y - h, b.width, h};
}

Node PickListWidget::layout(Tree& tree, const Limits& outer) const {
  auto& st = tree.state.get<State>();
  // Width comes from the list's width setting; the height always shrinks to the text.
  const Limits limits = outer.width(width).max_width(max_width);
  toolkit::Text t;
  t.size = text_px();
  t.font = font.value_or(text_defaults().font);
  t.bounds = Size::infinite();
  t.wrapping = wrap_mode::none;
  // One shaped paragraph per label, kept in state so draw and the menu need not reshape them.
  st.options.resize(labels.size());
  float widest = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    t.content = labels[i];
    lumenplate::refresh_holder(st.options[i], t);
    widest = std::max(widest, lumenplate::min_bounds(st.options[i].paragraph).width);
  }
  t.content = placeholder;
  lumenplate::refresh_holder(st.placeholder, t);
  // The placeholder counts toward the widest text, so the box keeps the same width whether it
  // shows the placeholder or a label.
  widest = std::max(widest, lumenplate::min_bounds(st.placeholder.paragraph).width);
  float handle_width = 0;
  if (handle == pick_list::Handle::Arrow) {
    refresh_icon(st.handle, lumenplate::kIconDownArrow, text_px());
    handle_width = lumenplate::min_bounds(st.handle.paragraph).width + kHandleGap;
  }
  // A closed list resets its scroll so the menu reopens at the top.
  if (!st.open) st.menu_offset = 0;
  const Size intrinsic{widest + handle_width + padding.horizontal(), LineHeight().to_absolute(text_px()) + padding.vertical()};
  return Node(limits.resolve(width, Length::shrink(), intrinsic));
}

pick_list::Status PickListWidget::status(const State& st, const Rectangle& bounds, mouse::Cursor cursor) const {
  if (!on_select) return pick_list::Status::Disabled;
  const bool over = cursor.is_over(bounds);
  if (st.open) return over ? pick_list::Status::OpenedHovered : pick_list::Status::Opened;
  return over ? pick_list::Status::Hovered : pick_list::Status::Active;
}

void PickListWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults&, Layout layout,
                          mouse::Cursor cursor, const Rectangle& viewport) const {
  const auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  const pick_list::Status now = status(st, bounds, cursor);
  // Remembers the status last drawn; on_event compares against it to redraw only when the hover or
  // open state changes.
  st.drawn = now;
  const pick_list::Style s = style(theme, now);
  renderer.fill_quad(Quad{bounds, s.border, {}, true}, s.background);

  float handle_width = 0;
  if (handle == pick_list::Handle::Arrow) {
    const Size glyph = lumenplate::min_bounds(st.handle.paragraph);
    handle_width = glyph.width + kHandleGap;
    const Rectangle box{bounds.x + bounds.width - padding.right - glyph.width, bounds.y, glyph.width, bounds.height};
    draw_icon(renderer, st.handle, box, s.handle_color, viewport);
  }
  // An out-of-range selected index falls back to the placeholder.
  const bool chosen = selected && *selected < st.options.size();
  const auto& para = chosen ? st.options[*selected].paragraph : st.placeholder.paragraph;
  const Size text = lumenplate::min_bounds(para);
  const Rectangle area{bounds.x + padding.left, bounds.y + (bounds.height - text.height) / 2,
                       std::max(0.0f, bounds.width - padding.horizontal() - handle_width), text.height};
  // The text is skipped when its area lies outside the viewport.
  const auto clip = area.intersection(viewport);
  if (!clip) return;
  renderer.fill_paragraph(para, area, chosen ? s.text_color : s.placeholder_color, Color::transparent, *clip);
}

toolkit::Status PickListWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor,
                                         Shell& shell, const Rectangle&) {
  auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  toolkit::Status result = toolkit::Status::Ignored;
  if (const auto* m = std::get_if<mouse::Event>(&event)) {
    if (const auto* press = std::get_if<mouse::ButtonPressed>(m);
        press && press->button == mouse::Button::Left && cursor.is_over(bounds)) {
      // A left press over the list is always captured, even when disabled or already open; it only
      // opens the menu when on_select is set, starting the highlight at the selected option.
      if (on_select && !st.open) {
        st.open = true;
        st.hovered = selected;
        st.menu_offset = 0;
        shell.request_redraw();
      }
      result = toolkit::Status::Captured;
    }
  }
  // Any event can change hover, so the status is recomputed and compared with the drawn one.
  if (st.drawn && *st.drawn != status(st, bounds, cursor)) shell.request_redraw();
  return result;
}

mouse::Interaction PickListWidget::mouse_interaction(const Tree&, Layout layout, mouse::Cursor cursor,
                                                     const Rectangle&, const Theme&) const {
  if (!cursor.is_over(layout.bounds())) return mouse::Interaction::None;
  return on_select ? mouse::Interaction::Pointer : mouse::Interaction::NotAllowed;
}

bool PickListWidget::hits(const Tree&, Layout layout, Point point, const Theme&) const {
  return layout.bounds().contains(point);
}

void PickListWidget::overlays(Tree& tree, Layout layout, const Rectangle& window, Overlays& out) {
  auto& st = tree.state.get<State>();
  if (!st.open) return;
  // A list that lost its on_select while open closes instead of showing the menu.
  if (!on_select) {
    st.open = false;
    return;
  }
  // The overlay holds references to this widget and its state, so it is valid only while both
  // live.
  out.push_back(std::make_unique<MenuOverlay>(*this, st, layout.bounds(), window));
}

}  // namespace toolkit
