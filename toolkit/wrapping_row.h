/*
 * WrappingRowWidget holds the children and the settings that its layout reads, and it exposes the
 * children to the tree through child_count and child. WrappingRow<M> is a builder that owns that
 * widget. Each chained call on an rvalue sets one field and passes ownership on, and into_widget
 * hands the widget out. wrapping_row deduces the message type from its children.
 */
#pragma once
// A row that wraps: children left to right, starting a new line where the
// next child would pass the row's width.
#include <vector>

#include "toolkit/widget.h"

namespace toolkit {

class WrappingRowWidget final : public Widget {
 public:
  std::vector<std::unique_ptr<Widget>> children;
  float spacing = 0;       // between children on a line
  float line_spacing = 0;  // between lines
  Padding padding;
  Length width = Length::fill();
  Length height = Length::shrink();
  Alignment align = Alignment::Start;  // children within their line's height
  std::optional<widget::Id> widget_id;

  Sizing size() const override { return {width, height}; }
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  std::size_t child_count() const override { return children.size(); }
  // There is no bounds check; i must be below child_count().
  const Widget& child(std::size_t i) const override { return *children[i]; }
  Node layout(Tree& tree, const Limits& limits) const override;
};

template <class M = void>
class WrappingRow {
 public:
  using Message = M;

  WrappingRow() : w_(std::make_unique<WrappingRowWidget>()) {}
  template <class... E>
    requires(IntoElement<E, M> && ...)
  explicit WrappingRow(Wrap, E... children) : WrappingRow() {
    (w_->children.push_back(Element<M>(std::move(children)).into_widget()), ...);
  }

  template <class E>
    requires IntoElement<E, M>
  WrappingRow push(E child) && {
    w_->children.push_back(Element<M>(std::move(child)).into_widget());
    return std::move(*this);
  }
  // The comma expression assigns the field, then returns the builder by move.
  WrappingRow spacing(float s) && { return w_->spacing = s, std::move(*this); }
  WrappingRow line_spacing(float s) && { return w_->line_spacing = s, std::move(*this); }
  WrappingRow padding(Padding p) && { return w_->padding = p, std::move(*this); }
  WrappingRow width(Length l) && { return w_->width = l, std::move(*this); }
  WrappingRow height(Length l) && { return w_->height = l, std::move(*this); }
  WrappingRow align(Alignment a) && { return w_->align = a, std::move(*this); }
  WrappingRow id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }

  // Afterwards the builder owns nothing, so it must not be used again.
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<WrappingRowWidget> w_;
};

namespace widget {

template <class... E>
WrappingRow<common_message_t<E...>> wrapping_row(E... children) {
  return WrappingRow<common_message_t<E...>>(wrap, std::move(children)...);
}

}  // namespace widget

}  // namespace toolkit
