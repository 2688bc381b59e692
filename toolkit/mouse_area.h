/*
 * Defines the widget that wraps one child and turns pointer events into messages, plus a typed
 * builder that fills it in. Each handler is a callback that produces an AnyMessage. The builder's
 * message type starts as the content's, and the first handler that is set fixes it. into_widget
 * hands the finished widget over, and free functions start a builder, optionally opaque.
 */
#pragma once
// Pointer events over any content, as messages: presses, releases, entering
// and leaving. An opaque area also keeps presses from what lies beneath it.
#include <functional>
#include <optional>

#include "toolkit/widget.h"

namespace toolkit {

class MouseAreaWidget final : public Widget {
 public:
  // Per-tree state: whether the cursor was last seen over the area, so enter and exit fire once
  // per crossing.
  struct State {
    bool inside = false;
  };

  explicit MouseAreaWidget(std::unique_ptr<Widget> content) : content(std::move(content)) {}

  std::unique_ptr<Widget> content;
  std::function<AnyMessage()> on_press;
  std::function<AnyMessage()> on_release;
  std::function<AnyMessage()> on_right_press;
  std::function<AnyMessage()> on_enter;
  std::function<AnyMessage()> on_exit;
  // When unset, a non-opaque area asks for no cursor shape.
  std::optional<mouse::Interaction> interaction;
  bool opaque = false;

  Sizing size() const override { return content->size(); }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  std::size_t child_count() const override { return 1; }
  const Widget& child(std::size_t) const override { return *content; }
  Node layout(Tree& tree, const Limits& limits) const override;
  Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                  const Rectangle& viewport) override;
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override;
};

template <class M = void>
class MouseArea {
 public:
  using Message = M;

  // Wraps the content as an Element of M first, so its messages must convert to M.
  template <class E>
    requires IntoElement<E, M>
  MouseArea(Wrap, E content) : w_(std::make_unique<MouseAreaWidget>(Element<M>(std::move(content)).into_widget())) {}

  // Allowed while M is void or N equals M; the result is typed MouseArea<N>, so once one handler
  // fixes the message type, later handlers must use the same one.
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  MouseArea<N> on_press(N message) && {
    return std::move(*this).template set<N>(&MouseAreaWidget::on_press, std::move(message));
  }
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  MouseArea<N> on_release(N message) && {
    return std::move(*this).template set<N>(&MouseAreaWidget::on_release, std::move(message));
  }
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  MouseArea<N> on_right_press(N message) && {
    return std::move(*this).template set<N>(&MouseAreaWidget::on_right_press, std::move(message));
  }
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  MouseArea<N> on_enter(N message) && {
    return std::move(*this).template set<N>(&MouseAreaWidget::on_enter, std::move(message));
  }
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  MouseArea<N> on_exit(N message) && {
    return std::move(*this).template set<N>(&MouseAreaWidget::on_exit, std::move(message));
  }
  // Comma operator: sets the field, then returns the moved builder.
  MouseArea interaction(mouse::Interaction i) && { return w_->interaction = i, std::move(*this); }
  // Takes every press and release over it.
  MouseArea opaque(bool o = true) && { return w_->opaque = o, std::move(*this); }

  // Rvalue-qualified like the setters; afterwards the builder holds no widget.
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  template <class>
  friend class MouseArea;
  explicit MouseArea(std::unique_ptr<MouseAreaWidget> w) : w_(std::move(w)) {}

  // Stores a callback that copies the captured message into a fresh AnyMessage each time it fires,
  // then moves the widget into a builder of the new type.
  template <class N>
  MouseArea<N> set(std::function<AnyMessage()> MouseAreaWidget::*slot, N message) && {
    (*w_).*slot = [message = std::move(message)] { return AnyMessage(message); };
    return MouseArea<N>(std::move(w_));
  }

  std::unique_ptr<MouseAreaWidget> w_;
};

namespace widget {

template <class E>
MouseArea<message_of_t<E>> mouse_area(E content) {
  return MouseArea<message_of_t<E>>(wrap, std::move(content));
}

// Content that takes every press and release over it, so that nothing beneath
// it (a backdrop that closes a dialog, say) sees them.
template <class E>
MouseArea<message_of_t<E>> opaque(E content) {
  // Same as mouse_area with opaque() already applied.
  return MouseArea<message_of_t<E>>(wrap, std::move(content)).opaque();
}

}  // namespace widget

}  // namespace toolkit
