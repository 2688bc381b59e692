// The busy bar: its two quads over time, at a clamped size, and its clock
// kept across rebuilds.
#include <gtest/gtest.h>

#include <chrono>

#include "src/views/busy_bar.h"
#include "src/views/theme.h"
#include "tests/toolkit/helpers.h"
#include "tests/views/support.h"
#include "toolkit/widgets.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using namespace std::chrono_literals;

// Lays a busy bar out in `room` and draws it `seconds` after it appeared.
std::vector<tk::Quad> draw_at(float width, float height, tk::Size room, float seconds) {
  // A default Instant stands for the moment the bar appeared; the clock lambda always returns it,
  // so `seconds` is an offset from this start.
  const tk::Instant start{};
  auto widget = busy_bar(width, height, [start] { return start; }).into_widget();
  tk::Tree tree = tk::Tree::make(*widget);
  const tk::Node node = widget->layout(tree, tk::Limits({0, 0}, room));
  tk::Shell shell(tarnwick_theme());
  // Turns the float seconds into the toolkit clock's own duration; duration_cast truncates, so any
  // part of a tick is dropped.
  const auto at = start + std::chrono::duration_cast<tk::Clock::duration>(std::chrono::duration<double>(seconds));
  const tk::Event redraw = tk::window::Event(tk::window::RedrawRequested{at});
  // The redraw event carries the frame time the widget animates to. Its handling must also ask the
  // shell for another frame, which the next line checks.
  widget->on_event(tree, redraw, tk::Layout(node), tk::mouse::Cursor::unavailable(), shell, node.bounds);
  EXPECT_TRUE(shell.redraw_at()) << "a busy bar asks for the next frame";
  toolkit_tests::RecordingRenderer renderer;
  // Drawing happens after the event, so the quads reflect the time `at` that the event carried.
  widget->draw(tree, renderer, tarnwick_theme(), {}, tk::Layout(node), tk::mouse::Cursor::unavailable(), node.bounds);
  return renderer.quads();
}

TEST(BusyBar, SlidesRightAndBackInTwoPointFourSeconds) {
  struct Case {
    float seconds;
    float bar_x;
  };
  // The bar is 48 wide, three tenths of 160, so its farthest point is 160 − 48 = 112, reached at
  // 1.2 s. At 0.6 s it is halfway, 56, and at 2.4 s it is back at 0.
  for (const auto& c : {Case{0, 0}, Case{1.2f, 112}, Case{2.4f, 0}, Case{0.6f, 56}}) {
    const auto quads = draw_at(160, 6, {1000, 1000}, c.seconds);
    ASSERT_EQ(quads.size(), 2u);
    // The first quad is the track, covering the whole laid-out area; the second is the moving bar.
    EXPECT_EQ(quads[0].bounds, (tk::Rectangle{0, 0, 160, 6})) << c.seconds;
    EXPECT_NEAR(quads[1].bounds.x, c.bar_x, 0.01) << c.seconds;
    EXPECT_FLOAT_EQ(quads[1].bounds.width, 48);
    EXPECT_EQ(quads[1].border.radius, tk::Radius(2));
    EXPECT_TRUE(quads[0].snap && quads[1].snap);
  }
}

TEST(BusyBar, ClampedSizeKeepsTheBarAtThreeTenths) {
  // A room of 100×4 clamps the asked 160×6. The bar is then 0.3 × 100 = 30 wide, and at 1.2 s its
  // right edge sits on 100.
  const auto quads = draw_at(160, 6, {100, 4}, 1.2f);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].bounds, (tk::Rectangle{0, 0, 100, 4}));
  EXPECT_FLOAT_EQ(quads[1].bounds.width, 30);
  EXPECT_FLOAT_EQ(quads[1].bounds.x + quads[1].bounds.width, 100);
}

TEST(BusyBar, ColoursAreTheStrongBackgroundAndGold) {
  toolkit_tests::RecordingRenderer renderer;
  // Drawn through the drawing function alone, with no layout or event; track then bar make exactly
  // two calls.
  draw_busy_bar(renderer, {0, 0, 120, 6}, 0, tarnwick_theme());
  ASSERT_EQ(renderer.calls.size(), 2u);
  EXPECT_EQ(renderer.calls[0].background, tk::Background(tarnwick_theme().extended().background.strong.color));
  EXPECT_EQ(renderer.calls[1].background, tk::Background(tk::Color::rgb8(255, 199, 0)));
}

TEST(BusyBar, RebuildKeepsTheStart) {
  const tk::Instant first = tk::Clock::now();
  const auto view = [](tk::Instant stamp) {
    return tk::Element<int>(
        tk::widget::container(busy_bar(160, 6, [stamp] { return stamp; })).id(tk::widget::Id("bar")));
  };
  auto sim = views_tests::simulate(view(first), {200, 20});
  sim.frame(first + 500ms);
  // The rebuilt view's clock reads ten seconds later. The widget state kept under the id "bar"
  // must still hold the first start, while `now` follows the frame time passed to `frame`.
  sim.rebuild(view(first + 10s));
  sim.frame(first + 1s);
  const auto found = sim.find("bar");
  ASSERT_TRUE(found);
  // The container wraps the bar, so the bar's state is on the found node's first child.
  const auto& state = found->tree->children[0].state.get<tk::QuadCanvas::State>();
  EXPECT_EQ(state.start, first);
  EXPECT_EQ(state.now, first + 1s);
}

}  // namespace
