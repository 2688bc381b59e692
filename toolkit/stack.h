#pragma once
// Layers drawn one above the other. The first layer gives the stack its size;
// the others are laid out in that room. A layer gets no pointer input where
// a layer above it shows something.
#include <optional>
#include <vector>

#include "toolkit/widget.h"

namespace toolkit {

class StackWidget final : public Widget {
 public:
  Length width;
  Length height;
  std::vector<std::unique_ptr<Widget>> layers;

  void push(std::unique_ptr<Widget> layer);

  Sizing size() const override { return {width, height}; }
  std::size_t child_count() const override { return layers.size(); }
  const Widget& child(std::size_t i) const override { return *layers[i]; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                  const Rectangle& viewport) override;
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override;

 private:
  // The pointer as layer `i` sees it: gone where a layer above covers it.
  mouse::Cursor cursor_for(std::size_t i, const Tree& tree, Layout layout, mouse::Cursor cursor,
                           const Theme& theme) const;
};

template <class M = void>
class Stack {
 public:
  using Message = M;

  Stack() : w_(std::make_unique<StackWidget>()) {}
  template <class... E>
    requires(IntoElement<E, M> && ...)
  explicit Stack(Wrap, E... layers) : Stack() {
    (w_->push(Element<M>(std::move(layers)).into_widget()), ...);
  }

  template <class E>
    requires IntoElement<E, M>
  Stack push(E layer) && {
    w_->push(Element<M>(std::move(layer)).into_widget());
    return std::move(*this);
  }
  template <class E>
    requires IntoElement<E, M>
  Stack push_maybe(std::optional<E> layer) && {
    if (layer) w_->push(Element<M>(std::move(*layer)).into_widget());
    return std::move(*this);
  }
  Stack width(Length l) && { return w_->width = l, std::move(*this); }
  Stack height(Length l) && { return w_->height = l, std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<StackWidget> w_;
};

namespace widget {

template <class... E>
Stack<common_message_t<E...>> stack(E... layers) {
  return Stack<common_message_t<E...>>(wrap, std::move(layers)...);
}

}  // namespace widget

}  // namespace toolkit
