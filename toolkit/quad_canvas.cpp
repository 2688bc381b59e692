/*
 * Keeps the canvas's clock in widget state. The first instant stamps both start and now, and each
 * redraw request moves now forward. Drawing hands the draw function the seconds between the two.
 */
#include "toolkit/quad_canvas.h"

#include <chrono>

namespace toolkit {

AnyState QuadCanvas::initial_state() const {
  const Instant now = now_ ? now_() : Clock::now();
  return AnyState::of(State{now, now});
}

Node QuadCanvas::layout(Tree&, const Limits& limits) const {
  return Node(limits.resolve(width_, height_, {0, 0}));
}

void QuadCanvas::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults&, Layout layout,
                      mouse::Cursor, const Rectangle&) const {
  const auto& state = tree.state.get<State>();
  // A now at or before start gives zero seconds, never a negative time.
  const float seconds =
      state.now > state.start ? std::chrono::duration<float>(state.now - state.start).count() : 0.0f;
  draw_(renderer, layout.bounds(), seconds, theme);
}

Status QuadCanvas::on_event(Tree& tree, const Event& event, Layout, mouse::Cursor, Shell& shell, const Rectangle&) {
  if (const auto* w = std::get_if<window::Event>(&event)) {
    if (const auto* redraw = std::get_if<window::RedrawRequested>(w)) {
      tree.state.get<State>().now = redraw->at;
      // Requesting another redraw from inside the redraw event keeps frames coming for as long as
      // the canvas is animated.
      if (animate_) shell.request_redraw();
    }
  }
  return Status::Ignored;
}

}  // namespace toolkit
