#pragma once
// A vertical scroll area around one element: the wheel scrolls by lines or
// touchpad pixels, the scroller drags, a click on the rail jumps, a middle
// click starts auto-scrolling around a marker. The offset stays from frame
// to frame (matched by id, else by position) and is kept within the content
// when it shrinks. It draws its content clipped to its bounds within the
// viewport it is given, so a scroll area inside another never draws outside
// its parent.
#include <functional>
#include <limits>
#include <optional>

#include "toolkit/container.h"
#include "toolkit/core/background.h"
#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace scrollable {

// Active, hovered (with whether the pointer is over each scrollbar) or
// dragged (the scroller is held).
struct Status {
  enum class Kind : std::uint8_t { Active, Hovered, Dragged };
  Kind kind = Kind::Active;
  bool vertical_scrollbar_hovered = false;
  bool horizontal_scrollbar_hovered = false;

  static constexpr Status active() { return {}; }
  static constexpr Status hovered(bool vertical, bool horizontal) { return {Kind::Hovered, vertical, horizontal}; }
  static constexpr Status dragged() { return {Kind::Dragged}; }
  friend constexpr bool operator==(const Status&, const Status&) = default;
};

struct Scroller {
  Background background = Color::transparent;
  Border border;
  friend bool operator==(const Scroller&, const Scroller&) = default;
};

struct Rail {
  std::optional<Background> background;
  Border border;
  Scroller scroller;
  friend bool operator==(const Rail&, const Rail&) = default;
};

// The marker drawn where a middle click started auto-scrolling.
struct AutoScroll {
  Background background = Color::transparent;
  Border border;
  Shadow shadow;
  Color icon = Color::black;
  friend bool operator==(const AutoScroll&, const AutoScroll&) = default;
};

struct Style {
  container::Style container;
  Rail vertical_rail;
  Rail horizontal_rail;
  std::optional<Background> gap;  // where the two rails meet
  AutoScroll auto_scroll;
};

using StyleFn = std::function<Style(const Theme&, Status)>;

// The default: a weak rail with a scroller that brightens when hovered and dragged.
Style default_style(const Theme& theme, Status status);

// Pixels one wheel line scrolls.
inline constexpr float line_pixels = 60;

}  // namespace scrollable

class ScrollableWidget final : public Widget {
 public:
  struct State final : widget::Scrollable {
    float y = 0;  // the vertical offset, in pixels from the content's top
    Size viewport;      // the last layout's
    Size content;
    std::optional<float> grab;  // while the scroller is dragged: where on it the pointer holds it
    bool vertical_hovered = false;
    std::optional<Point> auto_origin;  // while auto-scrolling
    std::optional<Instant> auto_last;
    mutable std::optional<scrollable::Status> drawn;

    float max_offset() const { return std::max(0.0f, content.height - viewport.height); }
    void clamp();
    void scroll_to(widget::AbsoluteOffset offset) override;
    void snap_to(widget::RelativeOffset offset) override;
    widget::AbsoluteOffset offset() const override { return {0, y}; }
  };

  explicit ScrollableWidget(std::unique_ptr<Widget> content);

  std::unique_ptr<Widget> content;
  std::optional<widget::Id> widget_id;
  Length width = Length::fill();
  Length height = Length::fill();
  float max_height = std::numeric_limits<float>::infinity();
  float scrollbar_width = 10;
  float scroller_width = 10;
  float scrollbar_margin = 0;
  scrollable::StyleFn style = scrollable::default_style;

  Sizing size() const override { return {width, height}; }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  std::size_t child_count() const override { return 1; }
  const Widget& child(std::size_t) const override { return *content; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  toolkit::Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                           const Rectangle& viewport) override;
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override;
  void operate(Tree& tree, Layout layout, widget::Operator& op) const override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override;
  void overlays(Tree& tree, Layout layout, const Rectangle& window, Overlays& out) override;
  std::any current_style(const Tree& tree, Layout layout, mouse::Cursor cursor, const Theme& theme) const override {
    return style(theme, status(tree.state.get<State>(), layout.bounds(), cursor));
  }

  scrollable::Status status(const State& state, const Rectangle& bounds, mouse::Cursor cursor) const;
  // The content's layout, moved by the offset.
  static Layout content_layout(const State& state, Layout layout);
  // The rail and the scroller inside `bounds`; none while everything fits.
  struct Bars {
    Rectangle rail;
    Rectangle scroller;
  };
  std::optional<Bars> bars(const State& state, const Rectangle& bounds) const;
};

template <class M = void>
class Scrollable {
 public:
  using Message = M;

  template <class E>
    requires IntoElement<E, M>
  Scrollable(Wrap, E content) : w_(std::make_unique<ScrollableWidget>(Element<M>(std::move(content)).into_widget())) {}

  Scrollable id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }
  Scrollable width(Length l) && { return w_->width = l, std::move(*this); }
  Scrollable height(Length l) && { return w_->height = l, std::move(*this); }
  Scrollable max_height(float h) && { return w_->max_height = h, std::move(*this); }
  // The rail's width, the scroller's width inside it and the room between
  // the rail and the area's edge.
  Scrollable scrollbar_width(float w) && { return w_->scrollbar_width = w, std::move(*this); }
  Scrollable scroller_width(float w) && { return w_->scroller_width = w, std::move(*this); }
  Scrollable scrollbar_margin(float m) && { return w_->scrollbar_margin = m, std::move(*this); }
  Scrollable style(scrollable::StyleFn s) && { return w_->style = std::move(s), std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<ScrollableWidget> w_;
};

namespace widget {

template <class E>
toolkit::Scrollable<message_of_t<E>> scrollable(E content) {
  return toolkit::Scrollable<message_of_t<E>>(wrap, std::move(content));
}

}  // namespace widget

}  // namespace toolkit
