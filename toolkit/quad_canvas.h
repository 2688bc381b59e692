#pragma once
// A widget that draws quads of its own, given its bounds and the time since
// it appeared. While animated it asks for the next frame after every frame,
// which is all an indeterminate progress bar needs. Its clock lives in the
// widget-state tree, so a rebuilt view does not restart it.
#include <functional>

#include "toolkit/widget.h"

namespace toolkit {

class QuadCanvas final : public Widget {
 public:
  struct State {
    Instant start;
    Instant now;
  };
  using Draw = std::function<void(Renderer& renderer, const Rectangle& bounds, float seconds, const Theme& theme)>;

  QuadCanvas(Length width, Length height, Draw draw) : width_(width), height_(height), draw_(std::move(draw)) {}

  QuadCanvas animate(bool a = true) && { return animate_ = a, std::move(*this); }
  // The clock that stamps the state's first instant (tests give their own).
  QuadCanvas clock(std::function<Instant()> now) && { return now_ = std::move(now), std::move(*this); }

  Sizing size() const override { return {width_, height_}; }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override;
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                  const Rectangle& viewport) override;

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<QuadCanvas>(std::move(*this)); }

 private:
  Length width_;
  Length height_;
  Draw draw_;
  bool animate_ = false;
  std::function<Instant()> now_;
};

namespace widget {
inline QuadCanvas quad_canvas(Length width, Length height, QuadCanvas::Draw draw) {
  return QuadCanvas(width, height, std::move(draw));
}
}  // namespace widget

}  // namespace toolkit
