// The test simulator on the demo application: finding widgets by id and by
// text, reading enabled state and style, clicking, typing and pressing keys,
// and rendering the frame to PNG.
#include <gtest/gtest.h>

#include "tests/toolkit/render_support.h"
#include "toolkit/examples/counter.h"

namespace tk = toolkit;

namespace {

using counter_demo::Message;
using counter_demo::State;

// A 760 × 420 window showing the demo's view of the given state, in the dark theme.
tk::Simulator<Message> simulate(const State& state) {
  return tk::Simulator<Message>(counter_demo::view(state), {760, 420}, tk::Theme::dark(),
                                toolkit_tests::simulator_settings());
}

TEST(Simulator, ClickingTheButtonChangesTheCount) {
  State state;
  auto sim = simulate(state);
  ASSERT_TRUE(sim.find_text("Count: 0"));
  // A click on the widget with this id returns the messages the click published.
  const auto messages = sim.click("increment");
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<counter_demo::Increment>(messages[0]));
  // The simulator does not change the state itself; the test applies each message with update and
  // rebuilds the view to see the new count.
  for (const auto& m : messages) counter_demo::update(state, m);
  sim.rebuild(counter_demo::view(state));
  EXPECT_TRUE(sim.find_text("Count: 1"));
  EXPECT_FALSE(sim.find_text("Count: 0"));

  // By its text, too.
  for (const auto& m : sim.click("Increment")) counter_demo::update(state, m);
  EXPECT_EQ(state.count, 2);
  // A target that matches nothing gives no messages.
  EXPECT_TRUE(sim.click("no such widget").empty());
}

TEST(Simulator, ReadsEnabledStateAndStyle) {
  State state;
  auto sim = simulate(state);
  const auto increment = sim.find("increment");
  ASSERT_TRUE(increment);
  EXPECT_EQ(sim.enabled(*increment), std::optional(true));
  const auto active = sim.style<tk::button::Style>(*increment);
  ASSERT_TRUE(active);
  // Reading the style twice gives the same text colour, so reading it does not change the button.
  EXPECT_EQ(active->text_color, sim.style<tk::button::Style>(*increment)->text_color);

  // With the pointer on the button's centre its style comes from the hovered status.
  sim.move_to(increment->bounds().center());
  const auto hovered = sim.style<tk::button::Style>(*increment);
  ASSERT_TRUE(hovered && hovered->background && active->background);
  // Both backgrounds must hold a colour here, since std::get throws on any other alternative.
  EXPECT_NE(std::get<tk::Color>(*hovered->background), std::get<tk::Color>(*active->background));
  // style<T> is empty when the widget's style is of another type.
  EXPECT_FALSE(sim.style<tk::container::Style>(*increment)) << "a button has no container style";
  EXPECT_EQ(sim.enabled(*sim.find_text("Count: 0")), std::nullopt) << "a text takes no input";
}

TEST(Simulator, DisabledButtonsSendNothing) {
  State state;
  // With the count at 0 the Reset button is disabled, so a click sends nothing.
  state.dialog_open = false;
  auto sim = simulate(state);
  EXPECT_TRUE(sim.click("Reset").empty()) << "disabled at zero";

  state.count = 3;
  state.dialog_open = true;
  // A count of 3 enables Reset, and the open dialog adds a widget that answers to "close".
  sim.rebuild(counter_demo::view(state));
  const auto messages = sim.click("Reset");
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<counter_demo::Reset>(messages[0]));
  const auto closed = sim.click("close");
  ASSERT_EQ(closed.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<counter_demo::CloseDialog>(closed[0]));
}

// A widget that sends what is typed and the keys pressed.
class KeyProbe final : public tk::Widget {
 public:
  // Always 10 × 10, whatever the limits.
  tk::Sizing size() const override { return {tk::Length(10), tk::Length(10)}; }
  // Resolves 10 × 10 within the given limits.
  tk::Node layout(tk::Tree&, const tk::Limits& limits) const override { return tk::Node(limits.resolve(10, 10, {})); }
  void draw(const tk::Tree&, tk::Renderer&, const tk::Theme&, const tk::Defaults&, tk::Layout, tk::mouse::Cursor,
            const tk::Rectangle&) const override {}
  // Publishes a string for each key press and captures the event; everything else is ignored.
  tk::Status on_event(tk::Tree&, const tk::Event& event, tk::Layout, tk::mouse::Cursor, tk::Shell& shell,
                      const tk::Rectangle&) override {
    const auto* k = std::get_if<tk::keyboard::Event>(&event);
    const auto* press = k ? std::get_if<tk::keyboard::KeyPressed>(k) : nullptr;
    if (!press) return tk::Status::Ignored;
    // "text:" and the press's text when it carries some, otherwise "key"; Enter replaces either,
    // and Control adds "+ctrl".
    std::string seen = press->text ? "text:" + *press->text : "key";
    if (press->key.is(tk::keyboard::Named::Enter)) seen = "enter";
    if (press->modifiers.control()) seen += "+ctrl";
    shell.publish(tk::AnyMessage(seen));
    return tk::Status::Captured;
  }
  // Returns a new probe; it has no state to move.
  std::unique_ptr<tk::Widget> into_widget() && { return std::make_unique<KeyProbe>(); }
};

TEST(Simulator, TypesTextAndPressesKeys) {
  // Messages here are plain strings, the type the probe publishes.
  tk::Simulator<std::string> sim(tk::Element<std::string>(KeyProbe().into_widget()), {100, 100});
  // Each character becomes its own key press, so "añ" gives two presses even though "ñ" takes two
  // bytes in UTF-8.
  EXPECT_EQ(sim.type("añ"), (std::vector<std::string>{"text:a", "text:ñ"}));
  EXPECT_EQ(sim.press(tk::keyboard::Key::named(tk::keyboard::Named::Enter)), (std::vector<std::string>{"enter"}));
  tk::keyboard::Modifiers ctrl;
  ctrl.bits = tk::keyboard::Modifiers::CTRL;
  // The test expects the Control press of "c" to carry no text, so the probe reports "key" and
  // then "+ctrl".
  EXPECT_EQ(sim.press(tk::keyboard::Key::character("c"), ctrl), (std::vector<std::string>{"key+ctrl"}));
}

TEST(Simulator, RendersTheFrameToPng) {
  auto sim = simulate(State{});
  const auto path = toolkit_tests::out_dir() / "simulator-counter.png";
  // save_png writes the rendered frame; loading it back checks that the image has the window's
  // size.
  ASSERT_TRUE(sim.save_png(path));
  auto image = lumenplate::load_image(tk::ImageHandle::from_path(path));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 760U);
  EXPECT_EQ(image->height, 420U);
}

}  // namespace
