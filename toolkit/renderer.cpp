#include "toolkit/renderer.h"

namespace toolkit {

namespace {

// The inverse of a transformation that only scales and moves, which is all
// the widgets push.
Rectangle unmap(const Transformation& t, const Rectangle& r) {
  const float sx = t.at(0, 0) != 0 ? t.at(0, 0) : 1;
  const float sy = t.at(1, 1) != 0 ? t.at(1, 1) : 1;
  return {(r.x - t.at(3, 0) - t.at(2, 0)) / sx, (r.y - t.at(3, 1) - t.at(2, 1)) / sy, r.width / sx, r.height / sy};
}

}  // namespace

void Renderer::push_transformation(const Transformation& t) {
  transformations_.push_back(transformation() * t);
  on_push_transformation(t);
}

void Renderer::pop_transformation() {
  if (!transformations_.empty()) transformations_.pop_back();
  on_pop_transformation();
}

const Transformation& Renderer::transformation() const {
  static const Transformation identity = Transformation::identity();
  return transformations_.empty() ? identity : transformations_.back();
}

void Renderer::defer(Overlay draw) { overlays_.emplace_back(std::move(draw), transformation()); }

void Renderer::draw_overlays(const Rectangle& window) {
  // An overlay may defer another; a few rounds are plenty.
  for (int round = 0; round < 8 && !overlays_.empty(); ++round) {
    auto overlays = std::move(overlays_);
    overlays_.clear();
    for (auto& [draw, t] : overlays) {
      push_clip(window);
      push_transformation(t);
      draw(*this, unmap(t, window));
      pop_transformation();
      pop_clip();
    }
  }
  overlays_.clear();
}

}  // namespace toolkit
