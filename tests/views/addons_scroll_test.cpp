// The Addons list's scroll tasks over a real scroll area: a card brought into
// view only when it is out of it, clamped to the end, and the snap to the top.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "src/addons/filters.h"
#include "tests/views/support.h"
#include "toolkit/widgets.h"

using namespace tarnwick;
namespace tk = toolkit;
using tk::widget::Id;

namespace {

constexpr float kCard = 100;  // each card's height
constexpr tk::Size kWindow{400, 300};  // the list's viewport

tk::Element<AddonsMessage> cards(int count) {
  using namespace tk::widget;
  auto list = tk::Column<AddonsMessage>();
  for (int i = 0; i < count; ++i) {
    list = std::move(list).push(
        container(text(fmt::format("Card {}", i))).id(Id(card_widget_id(fmt::format("k{}", i)))).height(kCard));
  }
  return scrollable(std::move(list).width(tk::Fill)).id(Id(ADDONS_LIST_ID));
}

struct Scroll : ::testing::Test {
  tk::Simulator<AddonsMessage> sim = views_tests::simulate(cards(20), kWindow);
  float offset() const { return *sim.scroll_offset(ADDONS_LIST_ID); }
  void scroll_to(float y) { sim.run(AddonsTask(tk::widget::scroll_to(Id(ADDONS_LIST_ID), {0, y}))); }
  void show(int card) { sim.run(scroll_card_into_view(card_widget_id(fmt::format("k{}", card)))); }
};

}  // namespace

TEST_F(Scroll, ACardInViewStaysAndOnePixelOutScrolls) {
  scroll_to(200);  // cards 2 to 4 fill the viewport
  show(2);
  EXPECT_EQ(offset(), 200);
  show(4);
  EXPECT_EQ(offset(), 200) << "its bottom on the viewport's bottom";
  scroll_to(201);
  show(2);
  EXPECT_EQ(offset(), 200) << "one pixel below its top: up to it";
  scroll_to(199);
  show(4);
  EXPECT_EQ(offset(), 400) << "one pixel short at the bottom: its top to the top";
}

TEST_F(Scroll, TheTargetStopsAtTheEndAndAnAbsentCardDoesNothing) {
  show(19);
  EXPECT_EQ(offset(), 20 * kCard - kWindow.height);
  scroll_to(500);
  show(42);
  EXPECT_EQ(offset(), 500);
  sim.run(snap_list_to_top());
  EXPECT_EQ(offset(), 0);
}

TEST(ScrollShort, ShortContentGivesZero) {
  auto sim = views_tests::simulate(cards(2), kWindow);
  // Measured by hand: whatever the offset, a short list goes back to 0.
  EXPECT_EQ(card_scroll_offset({0, 300, 200, 200, 150, 100}), std::optional<float>(0.0f));
  sim.run(scroll_card_into_view(card_widget_id("k1")));
  EXPECT_EQ(*sim.scroll_offset(ADDONS_LIST_ID), 0);
  EXPECT_EQ(card_scroll_offset({0, 300, 0, 2000, std::nullopt, 100}), std::nullopt) << "no card, nothing";
}
