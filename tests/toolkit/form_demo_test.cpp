// The demo's form in the simulator: filled in as a user would, rendered at
// 1x and 2x (the 1x render is the committed reference), with no text that
// overflows; and the simulator's list of overflowing texts on small cases.
#include <gtest/gtest.h>

#include "tests/toolkit/render_support.h"
#include "toolkit/examples/demo.h"

namespace tk = toolkit;
using tk::keyboard::Key;
using tk::keyboard::Modifiers;
using tk::keyboard::Named;

namespace {

// Runs the messages through the demo's update and shows the new view.
void answer(tk::Simulator<demo::Message>& sim, demo::State& state, const std::vector<demo::Message>& messages) {
  for (const auto& m : messages) demo::update(state, m);
  sim.rebuild(demo::view(state));
}

// Drives the simulator as a user would and returns the demo state the answered messages built.
// Focus and selection live only in the simulator's widgets, so the caller reads them through
// `sim`, not the returned state.
demo::State filled_in(tk::Simulator<demo::Message>& sim) {
  demo::State state;
  // The counter's dialog is closed before the first rebuild, so the clicks below land on the form.
  state.counter.dialog_open = false;
  sim.rebuild(demo::view(state));
  sim.click("name");
  answer(sim, state, sim.type("Ada Lovelace"));
  sim.click("secret");
  answer(sim, state, sim.type("hunter2"));
  sim.click("notes");
  answer(sim, state, sim.type("Two lines"));
  // Enter inside the notes editor adds the line break that the test expects as "Two lines\nof
  // notes".
  answer(sim, state, sim.press(Key::named(Named::Enter)));
  answer(sim, state, sim.type("of notes"));
  sim.click("fruit");
  // Clicking "fruit" opens its menu; the entry at index 2 is the one whose pick the test expects
  // to be "Cherry".
  answer(sim, state, sim.click_at(sim.menu().at(2).bounds.center()));
  answer(sim, state, sim.click("remember"));
  // The surname selected in the focused name field.
  sim.click("name");
  // End puts the cursor after "Lovelace", then Ctrl+Shift+ArrowLeft extends the selection back
  // over one word. No answer follows, so the selection stays in the simulator's state.
  sim.press(Key::named(Named::End));
  sim.press(Key::named(Named::ArrowLeft), Modifiers{Modifiers::CTRL | Modifiers::SHIFT});
  return state;
}

TEST(FormDemo, FilledInRendersAtBothScalesWithoutOverflow) {
  for (const float scale : {1.0f, 2.0f}) {
    // A fresh simulator per scale, so the second pass doesn't start from the first pass's focus or
    // text.
    tk::Simulator<demo::Message> sim(demo::view(demo::State{}), demo::window_size, tk::Theme::dark(),
                                     toolkit_tests::simulator_settings(scale));
    const demo::State state = filled_in(sim);
    EXPECT_EQ(state.form.name, "Ada Lovelace");
    EXPECT_EQ(state.form.secret, "hunter2");
    EXPECT_EQ(state.form.notes, "Two lines\nof notes");
    EXPECT_EQ(state.form.fruit, std::optional<std::string>("Cherry"));
    EXPECT_TRUE(state.form.remember);
    EXPECT_EQ(demo::title(state), "Toolkit demo: 0 | Ada Lovelace | Cherry | remembered");
    EXPECT_EQ(sim.input("name")->selection, std::optional<std::string>("Lovelace"));
    // Clicking "name" last moved the focus away from the secret field.
    EXPECT_FALSE(sim.input("secret")->focused);

    // Each overflowing text is reported, but the loop carries on so that every overflow shows up.
    for (const auto& o : sim.overflowing_texts()) ADD_FAILURE() << "overflows: " << o.text;
    // Only the 1x render is compared with the reference; the 2x one is written out to look at.
    if (scale == 1.0f) {
      toolkit_tests::expect_matches_reference(sim.render(), "demo-form");
    } else {
      ASSERT_TRUE(sim.save_png(toolkit_tests::out_dir() / "demo-form-2x.png"));
    }
  }
}

TEST(Simulator, ListsTextsThatNeedMoreRoomOrLeaveTheWindow) {
  using namespace tk::widget;
  struct Msg {};
  auto list = tk::Column<Msg>();
  // Forty rows inside a scrollable only 100 tall, so most of them sit out of sight.
  for (int i = 0; i < 40; ++i) list = std::move(list).push(text(fmt::format("Row {}", i)));
  // Without wrapping, the long text needs more than the 60 its container allows. After the
  // 380-wide space, "Beyond the edge" starts 20 from the right of the 400-wide window.
  auto view = column(container(text("Much too long for this box").wrapping(tk::wrap_mode::none)).width(60),
                     text("Fits"), row(tk::Space::with_width(380), text("Beyond the edge")),
                     scrollable(std::move(list)).height(100));
  tk::Simulator<Msg> sim(tk::Element<Msg>(std::move(view)), {400, 300}, tk::Theme::dark(),
                         toolkit_tests::simulator_settings());
  const auto found = sim.overflowing_texts();
  std::vector<std::string> texts;
  for (const auto& o : found) texts.push_back(o.text);
  // Listed in view order; "Fits" and the hidden rows are absent.
  EXPECT_EQ(texts, (std::vector<std::string>{"Much too long for this box", "Beyond the edge"}))
      << "rows scrolled out of sight are not overflowing";
  // Asserted first, so the indexing below never reads an empty vector.
  ASSERT_FALSE(found.empty());
  // The width the long text needs exceeds the 60 its container gives it.
  EXPECT_GT(found[0].needed.width, 60);
}

}  // namespace
