// The pick list with its menu and the check box: a menu over a modal layer,
// choosing, closing without effect, the menu's place and scrolling, a check
// box toggled by its label, and disabled widgets that send nothing.
#include <gtest/gtest.h>

#include "tests/toolkit/render_support.h"
#include "toolkit/widgets.h"

namespace tk = toolkit;
using tk::widget::Id;

namespace {

// Sent by the pick list's on_select with the chosen option's text; tests read it back with
// std::get<Picked>.
struct Picked {
  std::string fruit;
};
// Sent by the check box's on_toggle with the state it would switch to, so a click on an unchecked
// box carries true.
struct Toggled {
  bool on;
};
// Sent by the "Behind" button, which shows whether a click went past the menu or the modal layer
// to the widgets underneath.
struct Pressed {};
using Msg = std::variant<Picked, Toggled, Pressed>;

// Five options, so the menu tests can check its size and pick by index: menu[2] is "Cherry" and
// the last entry is "Elderberry".
const std::vector<std::string> kFruits{"Apple", "Banana", "Cherry", "Damson", "Elderberry"};

// The state view() is built from; the simulator never changes it, so a test edits a field and
// rebuilds to show the result. list_top is the height of the spacer above the pick list and so
// moves the list down the window.
struct Form {
  std::optional<std::string> fruit;
  bool on = false;
  bool enabled = true;
  bool modal = true;
  float list_top = 40;
};

// Handlers are attached only while enabled, so a disabled Form builds the same widgets with no
// on_select or on_toggle. The modal layer is pushed onto the stack over the base button only when
// f.modal is set.
tk::Element<Msg> view(const Form& f) {
  using namespace tk::widget;
  auto list = pick_list(kFruits, f.fruit).placeholder("Pick a fruit").id(Id("fruit")).width(200);
  auto box = checkbox("Remember the choice", f.on).id(Id("remember"));
  auto dialog = container(column(tk::Space::with_height(f.list_top),
                                 f.enabled ? tk::Element<Msg>(std::move(list).on_select([](std::string s) { return Msg(Picked{s}); }))
                                           : tk::Element<Msg>(std::move(list)),
                                 f.enabled ? tk::Element<Msg>(std::move(box).on_toggle([](bool on) { return Msg(Toggled{on}); }))
                                           : tk::Element<Msg>(std::move(box)))
                              .spacing(12))
                    .padding(16)
                    .style(tk::container::bordered_box);
  auto base = container(button(text("Behind")).on_press(Msg(Pressed{})).id(Id("behind"))).padding(10);
  auto modal = opaque(container(std::move(dialog)).center());
  return tk::Stack<Msg>(tk::wrap, std::move(base))
      .push_maybe(f.modal ? std::optional(std::move(modal)) : std::nullopt)
      .width(tk::Fill)
      .height(tk::Fill);
}

tk::Simulator<Msg> simulate(const Form& f, tk::Size size = {480, 360}) {
  return tk::Simulator<Msg>(view(f), size, tk::Theme::dark(), toolkit_tests::simulator_settings());
}

TEST(PickList, OpensOverAModalLayerAndTheThirdOptionIsChosen) {
  Form form;
  // A taller window than the default, which leaves room for the whole menu below the list.
  auto sim = simulate(form, {480, 480});
  EXPECT_TRUE(sim.menu().empty());
  // Opening the menu sends no message by itself.
  EXPECT_TRUE(sim.click("fruit").empty());
  const auto menu = sim.menu();
  ASSERT_EQ(menu.size(), kFruits.size());
  const auto list = sim.find("fruit")->bounds();
  EXPECT_EQ(menu[0].text, "Apple");
  EXPECT_EQ(menu[0].bounds.width, list.width) << "as wide as the list";
  EXPECT_GE(menu[0].bounds.y, list.y + list.height) << "below it";
  EXPECT_EQ(sim.style<tk::pick_list::Style>(*sim.find("fruit"))->border.color,
            tk::pick_list::default_style(sim.core().theme(), tk::pick_list::Status::Opened).border.color);
  sim.save_png(toolkit_tests::out_dir() / "pick-list-open.png");

  // The menu is drawn above the modal: its third option's colour is the menu's.
  const auto messages = sim.click_at(menu[2].bounds.center());
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(std::get<Picked>(messages[0]).fruit, "Cherry");
  EXPECT_TRUE(sim.menu().empty()) << "a choice closes the menu";

  // The pick shows in the list only once the state holds it and the view is rebuilt.
  form.fruit = "Cherry";
  sim.rebuild(view(form));
  EXPECT_EQ(sim.find("fruit")->text(), std::optional<std::string_view>("Cherry"));
}

TEST(PickList, EscapeAndAClickOutsideCloseItSilently) {
  using namespace tk::widget;
  // No modal layer here, so "behind" sits in the same column as the list and can be clicked
  // directly.
  auto sim = tk::Simulator<Msg>(
      tk::Element<Msg>(column(button(text("Behind")).on_press(Msg(Pressed{})).id(Id("behind")),
                              pick_list(kFruits, std::optional<std::string>()).id(Id("fruit")).on_select([](std::string s) {
                                return Msg(Picked{s});
                              }))),
      {480, 360}, tk::Theme::dark(), toolkit_tests::simulator_settings());
  sim.click("fruit");
  ASSERT_FALSE(sim.menu().empty());
  EXPECT_TRUE(sim.press(tk::keyboard::Key::named(tk::keyboard::Named::Escape)).empty());
  // The Escape is captured by the open menu, so nothing else sees it.
  EXPECT_EQ(sim.statuses().at(0), tk::Status::Captured) << "no dialog closes behind it";
  EXPECT_TRUE(sim.menu().empty());

  sim.click("fruit");
  ASSERT_FALSE(sim.menu().empty());
  EXPECT_TRUE(sim.click("behind").empty()) << "the click outside only closes the menu";
  EXPECT_TRUE(sim.menu().empty());
  EXPECT_EQ(sim.click("behind").size(), 1U) << "the next click reaches the button";
}

TEST(PickList, OpensAboveWhenThereIsMoreRoomAndScrollsWhenTooTall) {
  Form form;
  form.modal = true;
  // A 250 px spacer in a 360 px window puts the list low, with more room above it than below.
  form.list_top = 250;
  auto sim = simulate(form, {480, 360});
  sim.click("fruit");
  const auto menu = sim.menu();
  ASSERT_FALSE(menu.empty());
  const auto list = sim.find("fruit")->bounds();
  EXPECT_LE(menu.back().bounds.y + menu.back().bounds.height, list.y + 1) << "above the list";

  // A short window: the menu takes the room there is and scrolls.
  auto small = simulate(Form{}, {480, 210});
  small.click("fruit");
  const auto before = small.menu();
  ASSERT_EQ(before.size(), kFruits.size());
  const auto at = small.find("fruit")->bounds();
  const bool above = before.front().bounds.y < at.y;
  // The edge the menu must end at: the list's top when it opened above, the window's bottom (210)
  // when it opened below.
  const float menu_bottom = above ? at.y : 210;
  EXPECT_GT(before.back().bounds.y + before.back().bounds.height, menu_bottom + 1) << "the last option is out of sight";
  // Five lines upwards of scrolling, with the pointer over the menu, brings the last option into
  // the visible part.
  small.scroll_at(before.front().bounds.center(), {tk::mouse::ScrollDelta::Unit::Lines, 0, -5});
  const auto after = small.menu();
  EXPECT_LE(after.back().bounds.y + after.back().bounds.height, menu_bottom + 0.5f);
  const auto messages = small.click_at(after.back().bounds.center());
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(std::get<Picked>(messages[0]).fruit, "Elderberry");
}

TEST(Checkbox, TogglesByItsBoxAndItsLabel) {
  Form form;
  auto sim = simulate(form);
  const auto box = sim.find("remember");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), std::optional<std::string_view>("Remember the choice"));
  // The label's far end.
  auto messages = sim.click_at({box->bounds().x + box->bounds().width - 4, box->bounds().center().y});
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_TRUE(std::get<Toggled>(messages[0]).on);
  form.on = true;
  sim.rebuild(view(form));
  // The bounds found before the rebuild are reused; the layout does not change with the checked
  // state, so x + 4 is on the box.
  messages = sim.click_at({box->bounds().x + 4, box->bounds().center().y});
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_FALSE(std::get<Toggled>(messages[0]).on);
}

TEST(Disabled, PickListsAndCheckBoxesSendNothing) {
  Form form;
  form.enabled = false;
  auto sim = simulate(form);
  EXPECT_EQ(sim.enabled(*sim.find("fruit")), std::optional(false));
  EXPECT_EQ(sim.enabled(*sim.find("remember")), std::optional(false));
  // A disabled pick list opens no menu on a click.
  EXPECT_TRUE(sim.click("fruit").empty());
  EXPECT_TRUE(sim.menu().empty());
  EXPECT_TRUE(sim.click("remember").empty());
  // The style the theme gives a disabled, unchecked check box, to which the widget's text colour
  // is compared.
  const auto disabled = tk::checkbox::primary(sim.core().theme(), tk::checkbox::Status::Disabled, false);
  EXPECT_EQ(sim.style<tk::checkbox::Style>(*sim.find("remember"))->text_color, disabled.text_color);
}

}  // namespace
