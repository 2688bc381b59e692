/*
 * Declares the container's style, its preset styles, the ContainerWidget and the chained Container
 * builder. The builder owns the widget through a unique_ptr. Each setter writes one field and
 * moves the builder on, so calls chain on temporaries until into_widget() hands the widget over.
 * The message type M comes from the wrapped content.
 */
#pragma once
// A box around one element: padding, alignment, size rules and a style with
// background, border, shadow and the text colour for what it holds.
#include <functional>
#include <limits>
#include <optional>

#include "toolkit/core/background.h"
#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace container {

// An empty background means none at all, which differs from a transparent colour: hits and
// draw_background both test whether one is set.
struct Style {
  std::optional<Color> text_color;
  std::optional<Background> background;
  Border border;
  Shadow shadow;
  // Passed straight into the Quad that draw_background builds.
  bool snap = false;
};

using StyleFn = std::function<Style(const Theme&)>;

// Nothing drawn: the default.
Style transparent(const Theme& theme);
// The weak background level with rounded corners.
Style rounded_box(const Theme& theme);
// The weakest background level with a border of the strong level.
Style bordered_box(const Theme& theme);

}  // namespace container

class ContainerWidget final : public Widget {
 public:
  explicit ContainerWidget(std::unique_ptr<Widget> content);

  std::unique_ptr<Widget> content;
  std::optional<widget::Id> widget_id;
  Length width;
  Length height;
  // Infinity places no cap on the width; the same holds for max_height below.
  float max_width = std::numeric_limits<float>::infinity();
  float max_height = std::numeric_limits<float>::infinity();
  Padding padding;
  Alignment align_x = Alignment::Start;
  Alignment align_y = Alignment::Start;
  // When set, draw clips the content to the part of the box inside the viewport.
  bool clip = false;
  container::StyleFn style = container::transparent;

  Sizing size() const override { return {width, height}; }
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  // Exactly one child, which always sits at tree.children[0].
  std::size_t child_count() const override { return 1; }
  const Widget& child(std::size_t) const override { return *content; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override;
  void operate(Tree& tree, Layout layout, widget::Operator& op) const override;
  std::any current_style(const Tree&, Layout, mouse::Cursor, const Theme& theme) const override {
    return style(theme);
  }
};

// Draws a container style's background, border and shadow over `bounds`.
void draw_background(Renderer& renderer, const container::Style& style, const Rectangle& bounds);

template <class M = void>
class Container {
 public:
  using Message = M;

  // The content is first converted to Element<M>, which the IntoElement requirement allows, and
  // its widget then becomes the container's single child.
  template <class E>
    requires IntoElement<E, M>
  Container(Wrap, E content) : w_(std::make_unique<ContainerWidget>(Element<M>(std::move(content)).into_widget())) {}

  Container id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }
  Container width(Length l) && { return w_->width = l, std::move(*this); }
  Container height(Length l) && { return w_->height = l, std::move(*this); }
  Container max_width(float v) && { return w_->max_width = v, std::move(*this); }
  Container max_height(float v) && { return w_->max_height = v, std::move(*this); }
  Container padding(Padding p) && { return w_->padding = p, std::move(*this); }
  Container align_x(Alignment a) && { return w_->align_x = a, std::move(*this); }
  Container align_y(Alignment a) && { return w_->align_y = a, std::move(*this); }
  // Fills the room it gets and puts the content in the middle of it.
  Container center(Length l = Length::fill()) && {
    w_->width = l;
    w_->height = l;
    w_->align_x = w_->align_y = Alignment::Center;
    return std::move(*this);
  }
  // The same as center(), but for width and horizontal alignment only; height and align_y are left
  // as they are.
  Container center_x(Length l = Length::fill()) && {
    w_->width = l;
    w_->align_x = Alignment::Center;
    return std::move(*this);
  }
  // The same as center(), but for height and vertical alignment only.
  Container center_y(Length l = Length::fill()) && {
    w_->height = l;
    w_->align_y = Alignment::Center;
    return std::move(*this);
  }
  Container clip(bool c) && { return w_->clip = c, std::move(*this); }
  Container style(container::StyleFn s) && { return w_->style = std::move(s), std::move(*this); }

  // Hands over the widget; the builder holds nothing afterwards.
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<ContainerWidget> w_;
};

namespace widget {

// The container's message type is taken from its content.
template <class E>
Container<message_of_t<E>> container(E content) {
  return Container<message_of_t<E>>(wrap, std::move(content));
}

}  // namespace widget

}  // namespace toolkit
