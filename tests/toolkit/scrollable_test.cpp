// The scroll area over a 1,000-row list: operations by id, the offset kept
// across views and clamped when rows go, the measuring operation, the
// wheel, the scroller, the rail and auto-scrolling, the scrollbar's hover
// flag, and a nested area clipped by its parent in a render.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/toolkit/render_support.h"
#include "toolkit/widgets.h"

namespace tk = toolkit;
using tk::widget::Id;

namespace {

// The message the measuring operation sends: the row's place in the list's content and the list's
// offset at that moment, each empty when the operator did not meet the matching widget.
struct RowTop {
  std::optional<float> top;  // the row's place in the content
  // The list's vertical scroll offset, as read from its state during the same walk.
  std::optional<float> offset;
};
using Msg = std::variant<RowTop>;

// Every row is 30 tall, so row n starts at n × 30 in the content and 1,000 rows make 30,000 of
// content.
constexpr float kRow = 30;
// The list fills this window with no padding, so its viewport is 300 tall and the largest offset
// for 1,000 rows is 30,000 − 300 = 29,700.
constexpr tk::Size kWindow{400, 300};

// Builds count rows, each a container with id "row i" holding the text "Row i", inside a
// scrollable with id "list"; the style hook lets the hover test watch each status the list is
// styled with.
tk::Element<Msg> rows_view(int count, tk::scrollable::StyleFn style = tk::scrollable::default_style) {
  using namespace tk::widget;
  auto list = tk::Column<Msg>();
  for (int i = 0; i < count; ++i) {
    // push is called on the moved column and its result reassigned, so each row is added to the
    // same list.
    list = std::move(list).push(container(text(fmt::format("Row {}", i))).id(Id(fmt::format("row {}", i))).height(kRow));
  }
  // Zero padding puts the list's top at window y 0, so a row's on-screen y and the offset can be
  // compared directly.
  return container(scrollable(std::move(list).width(tk::Fill)).id(Id("list")).style(std::move(style)))
      .padding(tk::Padding(0, 0, 0, 0));
}

tk::Simulator<Msg> simulate(tk::Element<Msg> view) {
  return tk::Simulator<Msg>(std::move(view), kWindow, tk::Theme::dark(), toolkit_tests::simulator_settings());
}

// Records where a row sits in the list's content and the list's offset.
struct RowFinder final : tk::widget::Operator {
  // Keeps the id text of the row whose top is wanted; "list" is matched as a fixed id.
  explicit RowFinder(std::string row) : row(std::move(row)) {}
  // Called for each container as the operation walks the tree; it keeps the y of the list's and
  // the chosen row's bounds, and their difference is what the test uses.
  void container(const Id* id, const tk::Rectangle& bounds) override {
    if (id && *id == Id("list")) list_top = bounds.y;
    if (id && *id == Id(row)) row_top = bounds.y;
  }
  // Only the scrollable with id "list" is read, so other areas in the tree leave offset untouched.
  void scrollable(const Id* id, const tk::Rectangle&, const tk::Rectangle&, tk::widget::Scrollable& state) override {
    if (id && *id == Id("list")) offset = state.offset().y;
  }
  std::string row;
  std::optional<float> list_top, row_top, offset;
};

TEST(Scrollable, ScrollsAndSnapsByIdKeepsItsOffsetAndClampsWhenRowsGo) {
  auto sim = simulate(rows_view(1000));
  // A new area starts at the top.
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(0.0f));
  // scroll_to takes an absolute offset: 500 × 30 = 15,000 brings row 500 to y 0.
  sim.run(tk::Task<Msg>(tk::widget::scroll_to(Id("list"), {0, 500 * kRow})));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(500 * kRow));
  EXPECT_EQ(sim.find("row 500")->bounds().y, 0) << "row 500 at the top of the window";
  ASSERT_TRUE(sim.find_text("Row 500"));

  // snap_to takes a relative place, where y 1 is the end: 30,000 − 300 = 29,700.
  sim.run(tk::Task<Msg>(tk::widget::snap_to(Id("list"), {0, 1})));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(1000 * kRow - kWindow.height));
  // An offset far past the content is clamped to the same 29,700.
  sim.run(tk::Task<Msg>(tk::widget::scroll_to(Id("list"), {0, 1e9f})));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(1000 * kRow - kWindow.height)) << "never past the end";

  sim.run(tk::Task<Msg>(tk::widget::scroll_to(Id("list"), {0, 4321})));
  // A rebuilt view with the same id keeps the area's state.
  sim.rebuild(rows_view(1000));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(4321.0f)) << "kept across a new view";
  // With 100 rows the content is 3,000 tall, so the largest offset is 2,700 and the kept 4,321 is
  // lowered to it.
  sim.rebuild(rows_view(100));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(100 * kRow - kWindow.height)) << "clamped when rows go";
  // Five rows make 150 of content, shorter than the 300 viewport, so the only offset left is 0.
  sim.rebuild(rows_view(5));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(0.0f));
}

TEST(Scrollable, AMeasuringOperationFindsARowsTopAndScrollsToIt) {
  auto sim = simulate(rows_view(1000));
  // Scrolling first to 1,234 shows that the measured place does not depend on the offset.
  sim.run(tk::Task<Msg>(tk::widget::scroll_to(Id("list"), {0, 1234})));
  // operate walks the tree with the operator, then hands it to the closure, which turns what it
  // found into a task.
  auto task = tk::widget::operate(RowFinder("row 700"), [](RowFinder& found) {
    std::optional<float> top;
    // Subtracting the list's top gives row 700's place in the content, 700 × 30 = 21,000, which
    // the test expects whatever the offset.
    if (found.row_top && found.list_top) top = *found.row_top - *found.list_top;
    auto message = tk::Task<Msg>::done(Msg(RowTop{top, found.offset}));
    // Without a place there is nothing to scroll to, so only the message is sent.
    if (!top) return message;
    // The scroll runs as part of the same batch, after the operation has measured.
    return tk::Task<Msg>::batch_of(std::move(message), tk::Task<Msg>(tk::widget::scroll_to(Id("list"), {0, *top})));
  });
  const auto messages = sim.run(std::move(task));
  // The scroll in the batch publishes nothing, so the RowTop message is the only one.
  ASSERT_EQ(messages.size(), 1U);
  const auto& found = std::get<RowTop>(messages[0]);
  EXPECT_EQ(found.top, std::optional(700 * kRow)) << "the place in the content, whatever the offset";
  EXPECT_EQ(found.offset, std::optional(1234.0f));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(700 * kRow)) << "the scroll that followed";

  // Mapped into another message type, the result is mapped too.
  auto mapped = tk::widget::operate(RowFinder("row 3"), [](RowFinder& f) {
                  // row_top is sent without the list's top subtracted; the test expects 3 × 30 =
                  // 90 even with the list scrolled to 21,000 by the task before.
                  return tk::Task<Msg>::done(Msg(RowTop{f.row_top, f.offset}));
                }).map([](Msg m) { return std::get<RowTop>(m).top.value_or(-1); });
  // into_core drops the message type; the core runs the task and hands back each result as a value
  // that must be taken by its type.
  auto core = std::move(mapped).into_core();
  auto out = sim.core().run(std::move(core));
  ASSERT_EQ(out.size(), 1U);
  // The map turned the row's top into a float, so the value is taken as one.
  EXPECT_EQ(std::move(out[0]).take<float>(), 3 * kRow);
}

TEST(Scrollable, WheelScrollerRailAndAutoScroll) {
  auto sim = simulate(rows_view(1000));
  // The middle of the window, over the list's content.
  const tk::Point middle{200, 150};
  // A delta of −1 line moves the offset down by one line_pixels.
  sim.scroll_at(middle, {tk::mouse::ScrollDelta::Unit::Lines, 0, -1});
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(tk::scrollable::line_pixels));
  // A pixel delta is used as it is: −25 adds 25.
  sim.scroll_at(middle, {tk::mouse::ScrollDelta::Unit::Pixels, 0, -25});
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(tk::scrollable::line_pixels + 25));
  // Ten lines up would go far below zero and stop at 0.
  sim.scroll_at(middle, {tk::mouse::ScrollDelta::Unit::Lines, 0, 10});
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(0.0f)) << "not before the start";

  // The rail is 10 wide at the right edge; the scroller is at its top.
  const float max = 1000 * kRow - kWindow.height;
  // The drag starts on the scroller at the top of the rail and moves it 100 down.
  sim.drag({395, 3}, {395, 3 + 100});
  // The scroller's length is viewport² / content = 90,000 / 30,000 = 3, raised to the minimum of
  // 12, so it travels 300 − 12 = 288; a 100 drag maps to 100 / 288 × 29,700 ≈ 10,312.5.
  const float travel = kWindow.height - std::max(12.0f, kWindow.height * kWindow.height / (1000 * kRow));
  EXPECT_NEAR(*sim.scroll_offset("list"), 100 / travel * max, 1.0f);
  // A click on the rail near the bottom brings the scroller there.
  sim.click_at({395, 295});
  EXPECT_NEAR(*sim.scroll_offset("list"), max, 1.0f);

  // A middle click starts auto-scrolling; the pointer below the marker scrolls down.
  sim.run(tk::Task<Msg>(tk::widget::scroll_to(Id("list"), {0, 0})));
  sim.press_button({100, 100}, tk::mouse::Button::Middle);
  // The pointer moves 100 below the place where the middle button went down.
  sim.move_to({100, 200});
  const tk::Instant t0 = tk::Clock::now();
  // Two frames 500 ms apart give auto-scrolling time to move the offset.
  sim.frame(t0);
  sim.frame(t0 + std::chrono::milliseconds(500));
  const float moved = *sim.scroll_offset("list");
  EXPECT_GT(moved, 100.0f);
  // Any click ends it, and does nothing else.
  sim.click_at({100, 200});
  // A frame after the click leaves the offset where it was, so the click ended auto-scrolling.
  sim.frame(t0 + std::chrono::milliseconds(1000));
  EXPECT_EQ(sim.scroll_offset("list"), std::optional(moved));
}

TEST(Scrollable, HoveringTheScrollbarSetsOnlyItsFlag) {
  // Shared, so the style closure copied into the view writes into the same vector the test reads.
  auto seen = std::make_shared<std::vector<tk::scrollable::Status>>();
  auto sim = simulate(rows_view(1000, [seen](const tk::Theme& theme, tk::scrollable::Status s) {
    seen->push_back(s);
    return tk::scrollable::default_style(theme, s);
  }));
  const auto list = sim.find("list");
  // Moves the pointer, clears what was seen and asks for the list's style; the last status
  // recorded is the one the list was styled with at that place.
  auto status_at = [&](tk::Point p) {
    sim.move_to(p);
    seen->clear();
    sim.style<tk::scrollable::Style>(*list);
    return seen->back();
  };
  // Over the rows, away from the rail: hovered with both flags false.
  EXPECT_EQ(status_at({200, 100}), tk::scrollable::Status::hovered(false, false));
  // x 396 lies inside the 10-wide rail at the right edge, from 390 to 400, so the first flag is
  // set and the second not.
  EXPECT_EQ(status_at({396, 100}), tk::scrollable::Status::hovered(true, false));
  // With the pointer outside the window the list is not hovered and its status is active.
  sim.move_to({-10, -10});
  seen->clear();
  sim.style<tk::scrollable::Style>(*list);
  EXPECT_EQ(seen->back(), tk::scrollable::Status::active());
}

// A container style whose only setting is a solid background.
tk::container::Style solid(tk::Color c) {
  tk::container::Style s;
  s.background = tk::Background(c);
  return s;
}

TEST(Scrollable, ANestedAreaNeverDrawsOutsideItsParent) {
  using namespace tk::widget;
  const tk::Color red = tk::Color::rgb8(230, 20, 20);
  auto inner = tk::Column<Msg>();
  for (int i = 0; i < 20; ++i) {
    inner = std::move(inner).push(container(text(fmt::format("Inner {}", i)))
                                      .height(kRow)
                                      .width(tk::Fill)
                                      .style([red](const tk::Theme&) { return solid(red); }));
  }
  // The outer column holds 120 of space, the inner area 160 tall and 400 more space, far taller
  // than the outer area.
  auto outer = column(tk::Space::with_height(120), scrollable(std::move(inner).spacing(2)).id(Id("inner")).height(160),
                      tk::Space::with_height(400));
  // The outer area is 200 tall inside 20 of padding, so it spans y 20 to 220; the inner area
  // starts at 20 + 120 = 140 and would reach 300, past the outer area's end.
  auto view = container(scrollable(std::move(outer)).id(Id("outer")).height(200)).padding(20);
  tk::Simulator<Msg> sim(tk::Element<Msg>(std::move(view)), {300, 300}, tk::Theme::dark(),
                         toolkit_tests::simulator_settings());
  const auto& canvas = sim.render();
  sim.save_png(toolkit_tests::out_dir() / "nested-scroll.png");
  // Reads the frame as RGBA bytes, four per pixel in rows of canvas width, and builds a colour
  // from the first three.
  auto pixel = [&](int x, int y) {
    const auto rgba = canvas.to_rgba();
    const std::size_t i = (static_cast<std::size_t>(y) * canvas.width() + x) * 4;
    return tk::Color::rgb8(rgba[i], rgba[i + 1], rgba[i + 2]);
  };
  // y 215 is 75 into the inner area, inside the third row, which runs from 64 to 94 with rows 30
  // tall and 2 apart.
  EXPECT_EQ(pixel(100, 20 + 200 - 5), red) << "the inner rows show inside the outer area";
  // y 225 is still within the inner area's 160 but below the outer area's end at 220.
  EXPECT_NE(pixel(100, 20 + 200 + 5), red) << "and nothing of them below it";
  // y 120 is inside the outer area but above the inner one, which starts at 140.
  EXPECT_NE(pixel(100, 20 + 100), red) << "nor above the inner area";
}

}  // namespace
