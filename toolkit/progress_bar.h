#pragma once
// How far a piece of work has come: a bar over a trough.
#include <functional>

#include "toolkit/core/background.h"
#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace progress_bar {

struct Style {
  Background background;  // the trough
  Background bar;
  Border border;
};

using StyleFn = std::function<Style(const Theme&)>;

// The primary colour over the strong background level.
Style primary(const Theme& theme);
Style secondary(const Theme& theme);
Style success(const Theme& theme);
Style danger(const Theme& theme);

inline constexpr float default_height = 30;

}  // namespace progress_bar

class ProgressBar final : public Widget {
 public:
  // `value` within `min`..`max`; values outside are clamped.
  ProgressBar(float min, float max, float value) : min_(min), max_(max), value_(value) {}

  ProgressBar width(Length l) && { return width_ = l, std::move(*this); }
  ProgressBar height(Length l) && { return height_ = l, std::move(*this); }
  ProgressBar style(progress_bar::StyleFn s) && { return style_ = std::move(s), std::move(*this); }

  // The part of the trough the bar covers, 0..1.
  float fraction() const;

  Sizing size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  bool hits(const Tree&, Layout layout, Point point, const Theme&) const override {
    return layout.bounds().contains(point);
  }

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<ProgressBar>(std::move(*this)); }

 private:
  float min_;
  float max_;
  float value_;
  Length width_ = Length::fill();
  Length height_ = Length::fixed(progress_bar::default_height);
  progress_bar::StyleFn style_ = progress_bar::primary;
};

namespace widget {
// A bar at `value` within `min`..`max`.
inline ProgressBar progress_bar(float min, float max, float value) { return ProgressBar(min, max, value); }
}  // namespace widget

}  // namespace toolkit
