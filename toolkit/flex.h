/*
 * Declares the widget that lays out rows and columns, and the builder that fills it. The builder
 * owns one FlexWidget through a pointer. Each chained setter writes into the widget's settings or
 * fields and moves the builder on. into_widget hands the widget over as a plain Widget, and layout
 * is delegated to flex_layout.
 */
#pragma once
// The widget behind rows and columns (see row.h and column.h).
#include <limits>
#include <optional>
#include <vector>

#include "toolkit/widget.h"

namespace toolkit {

class FlexWidget final : public Widget {
 public:
  explicit FlexWidget(Axis axis) { settings.axis = axis; }

  FlexSettings settings;
  // Caps on the limits a parent offers; infinity leaves those limits unchanged.
  float max_width = std::numeric_limits<float>::infinity();
  float max_height = std::numeric_limits<float>::infinity();
  std::optional<widget::Id> widget_id;
  std::vector<std::unique_ptr<Widget>> children;

  // Adds a child; a shrinking row or column fills when a child fills.
  void push(std::unique_ptr<Widget> child);

  Sizing size() const override { return {settings.width, settings.height}; }
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  std::size_t child_count() const override { return children.size(); }
  const Widget& child(std::size_t i) const override { return *children[i]; }
  Node layout(Tree& tree, const Limits& limits) const override;
};

// The builder of rows and columns.
template <class M, Axis A>
class Flex {
 public:
  using Message = M;

  Flex() : w_(std::make_unique<FlexWidget>(A)) {}
  // Each child goes through push, so the container's lengths widen to enclose the children's as
  // they are added.
  template <class... E>
    requires(IntoElement<E, M> && ...)
  explicit Flex(Wrap, E... children) : Flex() {
    (w_->push(Element<M>(std::move(children)).into_widget()), ...);
  }

  // Rvalue-qualified, so it chains on a temporary builder; add does the same for a named one.
  template <class E>
    requires IntoElement<E, M>
  Flex push(E child) && {
    w_->push(Element<M>(std::move(child)).into_widget());
    return std::move(*this);
  }
  template <class E>
    requires IntoElement<E, M>
  void add(E child) {
    w_->push(Element<M>(std::move(child)).into_widget());
  }
  template <class E>
    requires IntoElement<E, M>
  Flex push_maybe(std::optional<E> child) && {
    // An empty optional adds nothing, leaving the builder as it was.
    if (child) w_->push(Element<M>(std::move(*child)).into_widget());
    return std::move(*this);
  }

  Flex spacing(float s) && { return w_->settings.spacing = s, std::move(*this); }
  Flex padding(Padding p) && { return w_->settings.padding = p, std::move(*this); }
  Flex width(Length l) && { return w_->settings.width = l, std::move(*this); }
  Flex height(Length l) && { return w_->settings.height = l, std::move(*this); }
  Flex max_width(float v) && { return w_->max_width = v, std::move(*this); }
  Flex max_height(float v) && { return w_->max_height = v, std::move(*this); }
  // How children sit across the axis: vertically in a row, horizontally in a column.
  Flex align(Alignment a) && { return w_->settings.align = a, std::move(*this); }
  Flex id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }

  // After this the builder holds no widget, so it must not be used again.
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<FlexWidget> w_;
};

}  // namespace toolkit
