/*
 * Implements the vertical scroll area around the per-tree State. layout measures the content with
 * unbounded height and stores viewport and content sizes, and the other methods derive the rail
 * and scroller from that through bars. The offset y is kept in [0, max_offset] by clamp after
 * every change, and content_layout shifts the content up by it. on_event serves a held or pressed
 * scrollbar first, then the content, and uses wheel, middle click and frame events only when the
 * content did not capture them. draw records the status it drew so on_event can request a redraw
 * when hover changes.
 */
#include "toolkit/scrollable.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace scrollable {

Style default_style(const Theme& theme, Status status) {
  const auto& p = theme.extended();
  Style s;
  const Border rail_border{p.background.weak.color, 1, Radius(2)};
  // The scroller starts on the strong background and turns primary: strong while dragged, base
  // while the pointer is over the vertical bar.
  Scroller scroller{Background(p.background.strong.color), Border{Color::transparent, 0, Radius(2)}};
  if (status.kind == Status::Kind::Dragged) {
    scroller.background = Background(p.primary.strong.color);
  } else if (status.vertical_scrollbar_hovered) {
    scroller.background = Background(p.primary.base.color);
  }
  s.vertical_rail = Rail{Background(p.background.weakest.color), rail_border, scroller};
  s.horizontal_rail = s.vertical_rail;
  if (status.horizontal_scrollbar_hovered) s.horizontal_rail.scroller.background = Background(p.primary.base.color);
  s.auto_scroll = AutoScroll{Background(p.background.base.color.with_alpha(0.9f)),
                             Border{p.background.strong.color, 1, Radius(12)},
                             Shadow{Color::black.with_alpha(0.7f), {0, 0}, 2}, theme.palette().text};
  return s;
}

}  // namespace scrollable

namespace {

constexpr float kMinScroller = 12;
constexpr float kMarker = 24;        // the auto-scroll marker's size
constexpr float kDeadZone = 8;       // pixels around the marker that scroll nothing
// With 4, a pointer 28 px from the marker is 20 px past the 8 px dead zone and scrolls 80 px per
// second.
constexpr float kAutoSpeed = 4;      // pixels per second for each pixel past the dead zone

// Non-finite offsets become 0, so clamping always yields a number inside the range.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

void ScrollableWidget::State::clamp() { y = std::clamp(finite_or_zero(y), 0.0f, max_offset()); }

void ScrollableWidget::State::scroll_to(widget::AbsoluteOffset offset) {
  y = offset.y;
  clamp();
}

void ScrollableWidget::State::snap_to(widget::RelativeOffset offset) {
  // The fraction is clamped to [0, 1] before scaling, e.g. 0.5 with 600 px to scroll gives y =
  // 300.
  y = std::clamp(finite_or_zero(offset.y), 0.0f, 1.0f) * max_offset();
  clamp();
}

ScrollableWidget::ScrollableWidget(std::unique_ptr<Widget> c) : content(std::move(c)) {}

Node ScrollableWidget::layout(Tree& tree, const Limits& outer) const {
  auto& st = tree.state.get<State>();
  const Limits limits = outer.width(width).height(height).max_height(max_height);
  // Width is bounded by the area but height is not, so the child reports its full natural height,
  // which becomes st.content.
  Node child = content->layout(tree.children[0],
                               Limits({0, 0}, {limits.max().width, std::numeric_limits<float>::infinity()}));
  const Size size = limits.resolve(width, height, child.size());
  st.viewport = size;
  st.content = child.size();
  // Re-clamping here keeps the offset valid when the content shrank or the area grew since the
  // last frame.
  st.clamp();
  return Node(size, {std::move(child)});
}

Layout ScrollableWidget::content_layout(const State& st, Layout layout) {
  const Rectangle b = layout.bounds();
  // Moving the child's origin up by y is the whole scroll; the child itself never sees the offset.
  return Layout(layout.node().children[0], Vector{b.x, b.y - st.y});
}

std::optional<ScrollableWidget::Bars> ScrollableWidget::bars(const State& st, const Rectangle& b) const {
  // No bars unless the content exceeds the viewport by more than half a pixel, so rounding never
  // shows a bar.
  if (st.content.height <= st.viewport.height + 0.5f || b.height <= 0) return std::nullopt;
  const Rectangle rail{b.x + b.width - scrollbar_margin - scrollbar_width, b.y, scrollbar_width, b.height};
  // The scroller's length is the visible fraction of the rail, at least 12 px: a 200 px area over
  // 800 px of content gives 200*200/800 = 50.
  const float length = std::clamp(b.height * b.height / st.content.height, std::min(kMinScroller, b.height), b.height);
  const float max = st.max_offset();
  // The scroller travels the rail minus its length; with max_offset 600 and y 300 its top sits 0.5
  // * 150 = 75 px down.
  const float top = rail.y + (max > 0 ? st.y / max : 0) * (rail.height - length);
  // A narrower scroller is centred across the rail; one wider than the rail is cut to the rail's
  // width.
  const float w = std::min(scroller_width, scrollbar_width);
  return Bars{rail, Rectangle{rail.x + (scrollbar_width - w) / 2, top, w, length}};
}

scrollable::Status ScrollableWidget::status(const State& st, const Rectangle& bounds, mouse::Cursor cursor) const {
  if (st.grab) return scrollable::Status::dragged();
  if (cursor.is_over(bounds)) {
    const auto b = bars(st, bounds);
    return scrollable::Status::hovered(b && cursor.is_over(b->rail), false);
  }
  return scrollable::Status::active();
}

void ScrollableWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                            Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const {
  const auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  const auto visible = bounds.intersection(viewport);
  if (!visible) return;
  const scrollable::Status status_now = status(st, bounds, cursor);
  // Stored in the mutable drawn field so on_event can compare against it and redraw when hover or
  // drag changes.
  st.drawn = status_now;
  const scrollable::Style s = style(theme, status_now);
  draw_background(renderer, s.container, bounds);

  Defaults inner = defaults;
  if (s.container.text_color) inner.text_color = *s.container.text_color;
  const auto b = bars(st, bounds);
  const bool on_bar = b && cursor.is_over(b->rail);
  // The content gets no cursor over the rail or during a drag, so it shows no hover under the
  // scrollbar.
  const mouse::Cursor content_cursor =
      cursor.is_over(*visible) && !on_bar && !st.grab ? cursor : mouse::Cursor::unavailable();
  renderer.push_clip(*visible);
  content->draw(tree.children[0], renderer, theme, inner, content_layout(st, layout), content_cursor, *visible);
  renderer.pop_clip();

  if (!b && !st.auto_origin) return;
  // The scrollbar and the marker go above the content's text.
  renderer.push_clip(*visible);
  if (b) {
    const auto& rail = s.vertical_rail;
    if (rail.background || rail.border.width > 0) {
      renderer.fill_quad(Quad{b->rail, rail.border, {}, true}, rail.background.value_or(Background(Color::transparent)));
    }
    renderer.fill_quad(Quad{b->scroller, rail.scroller.border, {}, true}, rail.scroller.background);
  }
  if (st.auto_origin) {
    const Point o = *st.auto_origin;
    const auto& m = s.auto_scroll;
    renderer.fill_quad(Quad{Rectangle{o.x - kMarker / 2, o.y - kMarker / 2, kMarker, kMarker}, m.border, m.shadow, true},
                       m.background);
    // Two small bars above and below the centre: up and down.
    for (const float dy : {-6.0f, 4.0f}) {
      // Bars span 6 to 4 px above the centre and 4 to 6 px below it; the dot below is 3 px square
      // at the centre.
      renderer.fill_quad(Quad{Rectangle{o.x - 3, o.y + dy, 6, 2}, Border{Color::transparent, 0, Radius(1)}, {}, true},
                         m.icon);
    }
    renderer.fill_quad(Quad{Rectangle{o.x - 1.5f, o.y - 1.5f, 3, 3}, Border{Color::transparent, 0, Radius(1.5f)}, {}, true},
                       m.icon);
  }
  renderer.pop_clip();
}

toolkit::Status ScrollableWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor,
                                           Shell& shell, const Rectangle& viewport) {
  auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  const auto visible = bounds.intersection(viewport);
  const float before = st.y;
  const auto b = bars(st, bounds);
  const auto* me = std::get_if<mouse::Event>(&event);
  auto set_from_pointer = [&](float pointer_y) {
    if (!b) return;
    const float travel = b->rail.height - b->scroller.height;
    if (travel <= 0) return;
    // The pointer minus the grab point is where the scroller's top should be; as a fraction of the
    // travel it scales max_offset, e.g. rail at 0, travel 150, grab 25, pointer 100 gives 75/150 *
    // 600 = 300.
    st.y = (pointer_y - *st.grab - b->rail.y) / travel * st.max_offset();
    st.clamp();
  };
  auto finish = [&](toolkit::Status status) {
    if (st.y != before) shell.request_redraw();
    // Hover changes alter the style, so a status differing from the one last drawn also needs a
    // redraw.
    if (st.drawn && *st.drawn != this->status(st, bounds, cursor)) shell.request_redraw();
    return status;
  };

  // The scrollbar comes first while it is held or under the pointer.
  if (me) {
    // While dragging, moves and the release are taken before the content sees them, wherever the
    // pointer is.
    if (const auto* moved = std::get_if<mouse::CursorMoved>(me); moved && st.grab) {
      set_from_pointer(moved->position.y);
      return finish(toolkit::Status::Captured);
    }
    if (std::holds_alternative<mouse::ButtonReleased>(*me) && st.grab) {
      st.grab.reset();
      shell.request_redraw();
      return finish(toolkit::Status::Captured);
    }
    if (const auto* press = std::get_if<mouse::ButtonPressed>(me)) {
      // This runs before the content, so the click that ends auto-scrolling never reaches it.
      if (st.auto_origin) {
        // Any click ends auto-scrolling, and does nothing else.
        st.auto_origin.reset();
        st.auto_last.reset();
        shell.request_redraw();
        return finish(toolkit::Status::Captured);
      }
      // The rail must also lie in the visible part, so a rail clipped off by a parent takes no
      // clicks.
      if (press->button == mouse::Button::Left && b && cursor.is_over(b->rail) && visible &&
          cursor.is_over(*visible)) {
        const float py = cursor.position->y;
        if (cursor.is_over(b->scroller)) {
          // Holding the scroller where it was grabbed keeps it from jumping on the first move.
          st.grab = py - b->scroller.y;
        } else {
          // A click on the rail brings the scroller's middle under the pointer.
          st.grab = b->scroller.height / 2;
          set_from_pointer(py);
        }
        return finish(toolkit::Status::Captured);
      }
    }
  }

  const bool over = visible && cursor.is_over(*visible);
  const bool on_bar = b && cursor.is_over(b->rail);
  const mouse::Cursor content_cursor = over && !on_bar ? cursor : mouse::Cursor::unavailable();
  // Content outside the viewport gets an empty viewport at the area's corner rather than none.
  const Rectangle content_viewport = visible.value_or(Rectangle{bounds.x, bounds.y, 0, 0});
  const toolkit::Status inner =
      content->on_event(tree.children[0], event, content_layout(st, layout), content_cursor, shell, content_viewport);
  if (inner == toolkit::Status::Captured) return finish(inner);

  if (me) {
    if (const auto* wheel = std::get_if<mouse::WheelScrolled>(me); wheel && over) {
      // Line deltas are scaled by 60 px; a positive delta scrolls up, so one line down (-1) adds
      // 60 to y.
      const float dy = wheel->delta.unit == mouse::ScrollDelta::Unit::Lines ? wheel->delta.y * scrollable::line_pixels
                                                                             : wheel->delta.y;
      st.y -= dy;
      st.clamp();
      // A nested area at its end lets the wheel reach the area around it.
      return finish(st.y != before ? toolkit::Status::Captured : toolkit::Status::Ignored);
    }
    if (const auto* press = std::get_if<mouse::ButtonPressed>(me);
        press && press->button == mouse::Button::Middle && over && st.max_offset() > 0) {
      st.auto_origin = *cursor.position;
      st.auto_last.reset();
      shell.request_redraw();
      return finish(toolkit::Status::Captured);
    }
    // Moves and leaves return here so finish can still redraw for a hover change.
    if (std::holds_alternative<mouse::CursorMoved>(*me) || std::holds_alternative<mouse::CursorLeft>(*me)) {
      return finish(toolkit::Status::Ignored);
    }
  }
  if (const auto* we = std::get_if<window::Event>(&event)) {
    if (const auto* frame = std::get_if<window::RedrawRequested>(we); frame && st.auto_origin) {
      // The first frame only records its time, so scrolling starts on the next frame rather than
      // jumping by an unknown interval.
      if (st.auto_last && cursor.position) {
        const float distance = cursor.position->y - st.auto_origin->y;
        const float past = std::max(0.0f, std::abs(distance) - kDeadZone);
        const float seconds = std::chrono::duration<float>(frame->at - *st.auto_last).count();
        // Distance since the last frame: at 80 px per second and 16 ms between frames that is
        // about 1.3 px, down when the pointer is below the marker.
        st.y += std::copysign(past * kAutoSpeed * seconds, distance);
        st.clamp();
      }
      st.auto_last = frame->at;
      // Asking for the next frame in 16 ms keeps auto-scrolling going while the pointer is still.
      shell.request_redraw_at(frame->at + std::chrono::milliseconds(16));
    }
  }
  return finish(toolkit::Status::Ignored);
}

mouse::Interaction ScrollableWidget::mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                                       const Rectangle& viewport, const Theme& theme) const {
  const auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  // Checked before visibility so the grabbing cursor stays while a drag leaves the area.
  if (st.grab) return mouse::Interaction::Grabbing;
  const auto visible = bounds.intersection(viewport);
  if (!visible || !cursor.is_over(*visible)) return mouse::Interaction::None;
  if (st.auto_origin) return mouse::Interaction::Grab;
  if (const auto b = bars(st, bounds); b && cursor.is_over(b->rail)) return mouse::Interaction::Idle;
  return content->mouse_interaction(tree.children[0], content_layout(st, layout), cursor, *visible, theme);
}

void ScrollableWidget::operate(Tree& tree, Layout layout, widget::Operator& op) const {
  auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  op.container(id(), bounds);
  // The content rectangle starts at the area's top-left with the content's full size, and State
  // itself is passed so operations can read and set the offset.
  op.scrollable(id(), bounds, Rectangle{bounds.x, bounds.y, st.content.width, st.content.height}, st);
  // The content as if scrolled to the top: a child's place in the content
  // is its top minus this area's top.
  content->operate(tree.children[0], Layout(layout.node().children[0], Vector{bounds.x, bounds.y}), op);
}

bool ScrollableWidget::hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const {
  const auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  if (!bounds.contains(point)) return false;
  const auto s = style(theme, scrollable::Status::active());
  // A container background makes every point in the bounds a hit; otherwise only the rail or the
  // content counts.
  if (s.container.background) return true;
  if (const auto b = bars(st, bounds); b && b->rail.contains(point)) return true;
  return content->hits(tree.children[0], content_layout(st, layout), point, theme);
}

void ScrollableWidget::overlays(Tree& tree, Layout layout, const Rectangle& window, Overlays& out) {
  // Overlays get the scrolled layout, so they are placed from where the content is drawn.
  content->overlays(tree.children[0], content_layout(tree.state.get<State>(), layout), window, out);
}

}  // namespace toolkit
