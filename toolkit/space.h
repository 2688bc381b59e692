#pragma once
// Empty room: a gap of fixed size, or a filler that takes what is left.
#include "toolkit/widget.h"

namespace toolkit {

class Space final : public Widget {
 public:
  Space(Length width, Length height) : width_(width), height_(height) {}
  static Space with_width(Length w) { return Space(w, Length::shrink()); }
  static Space with_height(Length h) { return Space(Length::shrink(), h); }

  Sizing size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree&, Renderer&, const Theme&, const Defaults&, Layout, mouse::Cursor,
            const Rectangle&) const override {}

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<Space>(*this); }

 private:
  Length width_;
  Length height_;
};

namespace widget {

// Fills the free width of a row.
inline Space horizontal_space() { return Space::with_width(Length::fill()); }
// Fills the free height of a column.
inline Space vertical_space() { return Space::with_height(Length::fill()); }

}  // namespace widget

}  // namespace toolkit
