// The new input widgets in each of their looks, rendered at 1x (compared
// with the committed reference) and 2x (kept to look at): inputs empty,
// filled, focused with a selection and read-only; check boxes on, off and
// disabled; pick lists with a choice, a placeholder and disabled; a text
// editor; a scroll area with its scrollbar.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/toolkit/render_support.h"
#include "toolkit/widgets.h"

namespace tk = toolkit;
using tk::widget::Id;

namespace {

// An empty message: every callback returns it, since the gallery only needs widgets that have
// handlers.
struct Msg {};

tk::Element<Msg> gallery() {
  using namespace tk::widget;
  // Giving an input a handler is what makes it editable. The widgets built below with no handler
  // (the "Read-only" input, the "Disabled" check box, the "Large" pick list) show their disabled
  // look.
  auto edit = [](std::string) { return Msg{}; };
  const std::vector<std::string> sizes{"Small", "Medium", "Large"};
  auto lines = tk::Column<Msg>();
  // Twelve 14-sized lines are more than the 80-tall area holds, which leaves room to scroll by 40.
  for (int i = 0; i < 12; ++i) lines = std::move(lines).push(text(fmt::format("Line {} of the scroll area", i)).size(14));
  return container(
             column(row(text_input("Empty, with a placeholder", "").on_input(edit),
                        text_input("", "Filled in").on_input(edit),
                        text_input("", "Focused, part selected").id(Id("focused")).on_input(edit),
                        text_input("", "Read-only"))
                        .spacing(10),
                    row(checkbox("Checked", true).on_toggle([](bool) { return Msg{}; }),
                        checkbox("Not checked", false).on_toggle([](bool) { return Msg{}; }),
                        checkbox("Disabled", true), text_input("Password", "secret").secure().on_input(edit).width(160))
                        .spacing(20)
                        .align(tk::Alignment::Center),
                    row(pick_list(sizes, std::optional<std::string>("Medium")).on_select([](std::string) { return Msg{}; }),
                        pick_list(sizes, std::optional<std::string>()).placeholder("Choose a size").on_select(
                            [](std::string) { return Msg{}; }),
                        pick_list(sizes, std::optional<std::string>("Large")),
                        pick_list(sizes, std::optional<std::string>("Small"))
                            .handle(tk::pick_list::Handle::None)
                            .on_select([](std::string) { return Msg{}; }))
                        .spacing(10),
                    row(text_editor("A text editor\nwith two lines").on_input(edit).height(80),
                        container(scrollable(container(std::move(lines)).padding(tk::Padding(4, 14, 4, 8)))
                                      .id(Id("area"))
                                      .height(80))
                            .style(tk::container::bordered_box)
                            .width(tk::Fill))
                        .spacing(10))
                 .spacing(16))
      .padding(20);
}

TEST(InputGallery, EveryLookAtBothScales) {
  // Each scale gets its own simulator and repeats the same interactions.
  for (const float scale : {1.0f, 2.0f}) {
    tk::Simulator<Msg> sim(gallery(), {760, 330}, tk::Theme::dark(), toolkit_tests::simulator_settings(scale));
    // Same steps as a user: focus the input, go to the end, then Ctrl+Shift+ArrowLeft selects the
    // last word, "selected".
    sim.click("focused");
    sim.press(tk::keyboard::Key::named(tk::keyboard::Named::End));
    sim.press(tk::keyboard::Key::named(tk::keyboard::Named::ArrowLeft),
              tk::keyboard::Modifiers{tk::keyboard::Modifiers::CTRL | tk::keyboard::Modifiers::SHIFT});
    // Runs the scroll task so the area shows its content offset 40 down, with the scrollbar moved
    // to match.
    sim.run(tk::Task<Msg>(tk::widget::scroll_to(Id("area"), {0, 40})));
    // The pointer over the scroll area's rail.
    const auto area = sim.find("area")->bounds();
    // Four in from the area's right edge and 20 below its top.
    sim.move_to({area.x + area.width - 4, area.y + 20});
    // Reports every overflowing text and keeps going, so one bad label doesn't hide others.
    for (const auto& o : sim.overflowing_texts()) ADD_FAILURE() << "overflows: " << o.text;
    if (scale == 1.0f) {
      toolkit_tests::expect_matches_reference(sim.render(), "input-widgets");
    } else {
      // The 2x render is only saved; the assert stops this pass if writing fails.
      ASSERT_TRUE(sim.save_png(toolkit_tests::out_dir() / "input-widgets-2x.png"));
    }
  }
}

}  // namespace
