// Layout of containers, rows, columns, spaces and stacks.
#include <gtest/gtest.h>

#include "toolkit/column.h"
#include "toolkit/container.h"
#include "toolkit/row.h"
#include "toolkit/space.h"
#include "toolkit/stack.h"
#include "toolkit/user_interface.h"

using namespace toolkit::widget;
using toolkit::Alignment, toolkit::Element, toolkit::Fill, toolkit::Layout, toolkit::Length, toolkit::Padding,
    toolkit::Rectangle, toolkit::Shrink, toolkit::Size, toolkit::Space, toolkit::Theme, toolkit::Tree,
    toolkit::UserInterface;

namespace {

// A fixed-size empty leaf, used as a child of known size.
Space box(float w, float h) { return Space(Length(w), Length(h)); }

// The absolute bounds of the node at `path` (child indices from the root).
Rectangle at(const UserInterface& ui, std::initializer_list<std::size_t> path) {
  // Follows child indices down from the root; an empty path gives the root.
  Layout l = ui.layout();
  for (auto i : path) l = l.child(i);
  return l.bounds();
}

// Lays out in a 400x300 window by default, with a fresh Tree and the default Theme.
UserInterface lay_out(Element<void> root, Size bounds = {400, 300}) {
  return UserInterface(std::move(root).into_widget(), bounds, Tree(), Theme());
}

}  // namespace

TEST(Layout, RowsPlaceChildrenWithSpacingPaddingAndAlignment) {
  // Padding runs top, right, bottom, left: width 8+40+10+60+6 = 124, height 5+30+7 = 42. The
  // 20-tall box is centred in the 30 rows: y = 5+(30-20)/2 = 10.
  auto ui = lay_out(row(box(40, 20), box(60, 30)).spacing(10).padding(Padding(5, 6, 7, 8)).align(Alignment::Center));
  EXPECT_EQ(at(ui, {}), (Rectangle{0, 0, 124, 42}));
  EXPECT_EQ(at(ui, {0}), (Rectangle{8, 10, 40, 20}));
  EXPECT_EQ(at(ui, {1}), (Rectangle{58, 5, 60, 30}));

  // The column is as wide as its widest child (60), so aligning to the end puts the 40-wide box at
  // 60-40 = 20.
  auto end = lay_out(column(box(40, 20), box(60, 30)).align(Alignment::End));
  EXPECT_EQ(at(end, {0}), (Rectangle{20, 0, 40, 20}));
  EXPECT_EQ(at(end, {1}), (Rectangle{0, 20, 60, 30}));
}

TEST(Layout, FillingChildrenShareTheRoomLeftByPortion) {
  // Fills share the room the fixed box leaves: 400-100 = 300, split 1:3 into 75 and 225.
  auto ui = lay_out(row(Space(Length::fill_portion(1), 10), box(100, 10), Space(Length::fill_portion(3), 10)).spacing(0));
  EXPECT_EQ(at(ui, {}).width, 400);
  EXPECT_EQ(at(ui, {0}), (Rectangle{0, 0, 75, 10}));
  EXPECT_EQ(at(ui, {1}), (Rectangle{75, 0, 100, 10}));
  EXPECT_EQ(at(ui, {2}), (Rectangle{175, 0, 225, 10}));

  // A space that fills pushes what follows to the far end.
  auto pushed = lay_out(row(box(50, 10), horizontal_space(), box(30, 10)));
  // 400-30 = 370.
  EXPECT_EQ(at(pushed, {2}).x, 370);
}

TEST(Layout, LengthsResolveWithinTheLimits) {
  struct Case {
    const char* name;
    Element<void> root;
    Rectangle expected;  // of the root's first child
  };
  std::vector<Case> cases;
  // max_width caps the column at 300 even though its container fills 400.
  cases.push_back({"max width caps a filling column", Element<void>(container(column(Space(Fill, 10)).max_width(300)).width(Fill)),
                   {0, 0, 300, 10}});
  cases.push_back({"a fixed size larger than the room is clamped", Element<void>(container(box(500, 10)).width(100)),
                   {0, 0, 100, 10}});
  cases.push_back({"a container around filling content fills", Element<void>(container(container(Space(Fill, 10)))),
                   {0, 0, 400, 10}});
  // Inside the padding the room is 340x260, so centring gives x = 40+(340-100)/2 and y =
  // 10+(260-50)/2.
  cases.push_back({"padding per side and centring",
                   Element<void>(container(box(100, 50)).padding(Padding(10, 20, 30, 40)).center()),
                   {40 + 120, 10 + 105, 100, 50}});
  // The shrinking column is as wide as its widest fixed child (120), and the filling space takes
  // that width; heights stack 10+10.
  cases.push_back({"a child that fills across a shrinking column takes the thickest sibling's width",
                   Element<void>(container(column(box(120, 10), Space(Fill, 10)).width(Shrink))), {0, 0, 120, 20}});
  for (auto& c : cases) {
    auto ui = lay_out(std::move(c.root));
    EXPECT_EQ(at(ui, {0}), c.expected) << c.name;
  }
  // Checks the filling child itself: 120 wide, placed under the 10-tall box.
  auto cross = lay_out(column(box(120, 10), Space(Fill, 10)).width(Shrink));
  EXPECT_EQ(at(cross, {1}), (Rectangle{0, 10, 120, 10}));
}

TEST(Layout, TheFirstLayerSizesAStackAndTheOthersFillIt) {
  // The first layer sizes the stack at 200x100, and the centred container fills that.
  auto ui = lay_out(container(stack(box(200, 100), container(box(10, 10)).center())));
  EXPECT_EQ(at(ui, {0}), (Rectangle{0, 0, 200, 100}));
  EXPECT_EQ(at(ui, {0, 1}), (Rectangle{0, 0, 200, 100}));
  // Centred in the layer: (200-10)/2 = 95 and (100-10)/2 = 45.
  EXPECT_EQ(at(ui, {0, 1, 0}), (Rectangle{95, 45, 10, 10}));
}
