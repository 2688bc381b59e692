#pragma once
// A thin divider line across a row or down a column; its thickness is its size.
#include <cstdint>
#include <functional>
#include <variant>

#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace rule {

// How much of its length the line covers.
struct Full {};
struct Percent {
  float percent = 100;
};
struct Padded {
  float start = 0;
  float end = 0;
};
using FillMode = std::variant<Full, Percent, Padded>;

struct Style {
  Color color;
  Radius radius;
  FillMode fill_mode = Full{};
  bool snap = false;
};

using StyleFn = std::function<Style(const Theme&)>;

// The strong background level, the full length.
Style default_style(const Theme& theme);

}  // namespace rule

class Rule final : public Widget {
 public:
  Rule(Axis axis, float thickness) : axis_(axis), thickness_(thickness) {}

  Rule style(rule::StyleFn s) && {
    style_ = std::move(s);
    return std::move(*this);
  }

  Sizing size() const override;
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  bool hits(const Tree&, Layout layout, Point point, const Theme&) const override {
    return layout.bounds().contains(point);
  }

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<Rule>(std::move(*this)); }

 private:
  Axis axis_;
  float thickness_;
  rule::StyleFn style_ = rule::default_style;
};

namespace widget {

// A line across the width, `thickness` high.
inline Rule horizontal_rule(float thickness) { return Rule(Axis::Horizontal, thickness); }
// A line down the height, `thickness` wide.
inline Rule vertical_rule(float thickness) { return Rule(Axis::Vertical, thickness); }

}  // namespace widget

}  // namespace toolkit
