#pragma once
// A tooltip: a bubble with any content shown next to a control while the
// pointer is over it, at once, above everything else in the window. The
// bubble's content is laid out at most `max_width` wide (a text wraps), and
// the bubble is kept inside the window.
#include <limits>
#include <memory>

#include "toolkit/container.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace tooltip {
enum class Position : std::uint8_t { Top, Bottom, Left, Right, FollowCursor };
}  // namespace tooltip

class TooltipWidget final : public Widget {
 public:
  struct State {
    bool hovered = false;
    Node tip;  // the bubble's content, laid out
  };

  TooltipWidget(std::unique_ptr<Widget> content, std::unique_ptr<Widget> tip, tooltip::Position position)
      : content(std::move(content)), tip(std::move(tip)), position(position) {}

  std::unique_ptr<Widget> content;
  std::unique_ptr<Widget> tip;
  tooltip::Position position;
  float gap = 0;
  Padding padding;
  float max_width = std::numeric_limits<float>::infinity();  // the bubble's, padding included
  bool snap_within_viewport = true;
  container::StyleFn style = container::transparent;

  // Where the bubble of `bubble` size goes for a control at `bounds`, the
  // pointer at `pointer`, in a window of `window`.
  Rectangle bubble_bounds(const Rectangle& bounds, Size bubble, std::optional<Point> pointer,
                          const Rectangle& window) const;

  Sizing size() const override { return content->size(); }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  std::size_t child_count() const override { return 2; }
  const Widget& child(std::size_t i) const override { return i == 0 ? *content : *tip; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                  const Rectangle& viewport) override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override {
    return content->hits(tree.children[0], layout.child(0), point, theme);
  }
};

template <class M = void>
class Tooltip {
 public:
  using Message = M;

  template <class E, class T>
    requires(IntoElement<E, M> && IntoElement<T, M>)
  Tooltip(E content, T tip, tooltip::Position position)
      : w_(std::make_unique<TooltipWidget>(Element<M>(std::move(content)).into_widget(),
                                           Element<M>(std::move(tip)).into_widget(), position)) {}

  Tooltip gap(float g) && { return w_->gap = g, std::move(*this); }
  Tooltip padding(Padding p) && { return w_->padding = p, std::move(*this); }
  Tooltip max_width(float w) && { return w_->max_width = w, std::move(*this); }
  Tooltip snap_within_viewport(bool s) && { return w_->snap_within_viewport = s, std::move(*this); }
  Tooltip style(container::StyleFn s) && { return w_->style = std::move(s), std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<TooltipWidget> w_;
};

namespace widget {

template <class E, class T>
Tooltip<common_message_t<E, T>> tooltip(E content, T tip, tooltip::Position position) {
  return Tooltip<common_message_t<E, T>>(std::move(content), std::move(tip), position);
}

}  // namespace widget

}  // namespace toolkit
