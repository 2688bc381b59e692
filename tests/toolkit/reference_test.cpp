// Renders of layouts, themes and styles compared with committed reference
// PNGs within a small tolerance. Only the embedded fonts are used, so the
// fonts installed on a machine can't shift them. Run the toolkit tests with
// TARNWICK_UPDATE_REFERENCES=1 to write new references (and look at them).
#include <gtest/gtest.h>

#include "tests/toolkit/render_support.h"
#include "toolkit/examples/counter.h"
#include "toolkit/widgets.h"

namespace tk = toolkit;
using namespace tk::widget;

namespace {

struct Msg {};

// Wraps any widget in an Element<Msg> and builds a simulator with the embedded-font settings, dark
// theme and scale 1 unless given.
template <class E>
tk::Simulator<Msg> simulate(E view, tk::Size size, tk::Theme theme = tk::Theme::dark(), float scale = 1) {
  return tk::Simulator<Msg>(tk::Element<Msg>(std::move(view)), size, std::move(theme),
                            toolkit_tests::simulator_settings(scale));
}

// Only the border is set, 1 wide in the theme's primary base colour with square corners; the rest
// keep their defaults.
tk::container::Style outlined(const tk::Theme& theme) {
  tk::container::Style s;
  s.border = tk::Border{theme.extended().primary.base.color, 1, tk::Radius(0)};
  return s;
}

TEST(Reference, Layout) {
  // A labelled cell of the given size, padded 4 and outlined, so its bounds show in the render.
  const auto cell = [](std::string label, tk::Length w, tk::Length h) {
    return container(text(std::move(label)).size(13)).width(w).height(h).padding(4).style(outlined);
  };
  // The two filling cells in the first row split what the fixed 80 and the two 8 gaps leave, in
  // the ratio 1:2. In the wrapping row, three 60 cells fit in 240 (3×60 + 2×6 = 192); a fourth
  // would need 258, so the cells go on a second line.
  auto view =
      column(row(cell("fixed 80", 80, 40), cell("fill", tk::Length::fill(), 40), cell("fill × 2", tk::Length::fill_portion(2), 40))
                 .spacing(8),
             row(container(text("centred")).center(tk::Length::fill()).height(60).style(outlined),
                 container(text("bottom right")).width(tk::Length::fill()).height(60).align_x(tk::Alignment::End)
                     .align_y(tk::Alignment::End).padding(tk::Padding(2, 6, 4, 8)).style(outlined))
                 .spacing(8),
             row(column(text("a"), text("column"), text("aligned right")).align(tk::Alignment::End).spacing(2),
                 container(text("A paragraph in a box 150 wide wraps its words onto more lines."))
                     .max_width(150).padding(6).style(outlined))
                 .spacing(12).align(tk::Alignment::Center),
             wrapping_row(cell("one", 60, 24), cell("two", 60, 24), cell("three", 60, 24), cell("four", 60, 24),
                          cell("five", 60, 24))
                 .spacing(6).line_spacing(6).width(240),
             horizontal_rule(1), progress_bar(0, 1, 0.35f).height(8))
          .spacing(10)
          .padding(12);
  auto sim = simulate(std::move(view), {360, 340});
  toolkit_tests::expect_matches_reference(sim.render(), "layout");
}

template <class Theme>
tk::Element<Msg> theme_sample(Theme) {
  // Each style is shown enabled (it has on_press) and disabled (it has none).
  const auto button_row = [](tk::button::StyleFn style, const char* name) {
    return row(button(text(name)).on_press(Msg{}).style(style), button(text("disabled")).style(style)).spacing(8);
  };
  return container(
             column(text("Theme").size(22).bold(), text("muted line").style(tk::text::secondary),
                    row(text("success").style(tk::text::success), text("warning").style(tk::text::warning),
                        text("danger").style(tk::text::danger))
                        .spacing(10),
                    button_row(tk::button::primary, "primary"), button_row(tk::button::secondary, "secondary"),
                    button_row(tk::button::success, "success"), button_row(tk::button::danger, "danger"),
                    button_row(tk::button::text, "text"),
                    row(container(text("rounded box")).padding(8).style(tk::container::rounded_box),
                        container(text("bordered box")).padding(8).style(tk::container::bordered_box))
                        .spacing(8),
                    progress_bar(0, 1, 0.6f).height(10))
                 .spacing(8))
      .padding(12);
}

TEST(Reference, Themes) {
  // Each theme renders the same sample into its own reference, named by the pair's first element.
  for (const auto& [name, theme] : {std::pair("theme-dark", tk::Theme::dark()), std::pair("theme-light", tk::Theme::light())}) {
    auto sim = simulate(theme_sample(0), {300, 420}, theme);
    toolkit_tests::expect_matches_reference(sim.render(), name);
  }
}

// A three-stop gradient at the offsets below. Hovered lightens each stop by 0.12 and Pressed
// scales it by 0.8; any other status keeps the base colours.
tk::button::Style gradient_button(const tk::Theme&, tk::button::Status status) {
  tk::Gradient g(3.14159265f);
  const tk::Color stops[] = {tk::Color::rgb8(21, 64, 109), tk::Color::rgb8(18, 85, 141), tk::Color::rgb8(24, 64, 112)};
  const float offsets[] = {0, 0.45f, 1};
  for (int i = 0; i < 3; ++i) {
    tk::Color c = stops[i];
    if (status == tk::button::Status::Hovered) c = c.raise_rgb(0.12f);
    if (status == tk::button::Status::Pressed) c = c.scale_rgb(0.8f);
    g.add_stop(offsets[i], c);
  }
  tk::button::Style s;
  s.background = tk::Background(g);
  s.text_color = tk::Color::rgb8(240, 200, 80);
  s.border = tk::Border{tk::Color::rgb8(102, 98, 94), 1, tk::Radius(0)};
  // Sets the style's snap flag; the other button styles here leave it unset.
  s.snap = true;
  return s;
}

TEST(Reference, Styles) {
  // An SVG with one black-filled path; each svg widget below recolours it through its style.
  const std::string star =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M12 2l3.1 6.3 6.9 1-5 4.9 1.2 6.8L12 17.8 )"
      R"(5.8 21l1.2-6.8-5-4.9 6.9-1z" fill="black"/></svg>)";
  // The string's bytes are copied into a vector to build the handle; one handle serves both icons.
  const tk::SvgHandle icon = tk::SvgHandle::from_memory(tk::Bytes(std::vector<std::uint8_t>(star.begin(), star.end())));
  // A panel with a nearly opaque background, a 2-wide border and a shadow 4 down with 18 blur.
  const auto floating = [](const tk::Theme&) {
    tk::container::Style s;
    s.background = tk::Background(tk::Color::rgb8(5, 5, 8).with_alpha(0.97f));
    s.border = tk::Border{tk::Color::rgb8(120, 116, 112), 2, tk::Radius(0)};
    s.shadow = tk::Shadow{tk::Color::black.with_alpha(0.7f), {0, 4}, 18};
    return s;
  };
  // Takes the theme's success colour for the text, at 0.12 alpha for the fill and 0.5 alpha for
  // the rounded border.
  const auto badge = [](const tk::Theme& t) {
    tk::container::Style s;
    const tk::Color c = t.palette().success;
    s.text_color = c;
    s.background = tk::Background(c.with_alpha(0.12f));
    s.border = tk::Border{c.with_alpha(0.5f), 1, tk::Radius(8)};
    return s;
  };
  const auto tip = [](const tk::Theme&) {
    tk::container::Style s;
    s.background = tk::Background(tk::Color{10 / 255.0f, 10 / 255.0f, 30 / 255.0f, 0.96f});
    s.border = tk::Border{tk::Color::rgb8(140, 140, 140), 1, tk::Radius(0)};
    return s;
  };
  auto view =
      column(row(button(text("Gradient")).on_press(Msg{}).style(gradient_button).padding(tk::Padding(6, 14)),
                 tooltip(button(text("With a tooltip")).on_press(Msg{}).style(gradient_button).id(tk::widget::Id("tip")),
                         text("Tooltips wrap inside their bubble at the width they are given.").size(13),
                         tk::tooltip::Position::Bottom)
                     .padding(tk::Padding(6, 10))
                     .max_width(200)
                     .style(tip))
                 .spacing(10),
             container(column(text("Floating panel").bold(),
                              row(svg(icon).width(24).height(24).style([](const tk::Theme& t, tk::svg::Status) {
                                    // The same icon takes the theme's primary colour here and its
                                    // danger colour in the 16-sized copy.
                                    return tk::svg::Style{t.palette().primary};
                                  }),
                                  svg(icon).width(16).height(16).style([](const tk::Theme& t, tk::svg::Status) {
                                    return tk::svg::Style{t.palette().danger};
                                  }),
                                  container(text("badge").size(12)).padding(tk::Padding(2, 8)).style(badge))
                                  .spacing(8)
                                  .align(tk::Alignment::Center),
                              rich_text(span("Rich "), span("text").color(tk::Color::rgb8(240, 200, 80)),
                                        span(" in Cinzel").font(tk::Font{tk::Family::named("Cinzel"), 6})))
                           .spacing(8))
                 .padding(14)
                 .style(floating))
          .spacing(24)
          .padding(20);
  auto sim = simulate(std::move(view), {340, 300});
  // With the pointer over the button, the render shows its tooltip below it, wrapped inside the
  // 200 max width.
  sim.move_to(sim.find("tip")->bounds().center());
  toolkit_tests::expect_matches_reference(sim.render(), "styles");
}

TEST(Reference, CounterDemo) {
  // The counter demo's default state in a 760x420 window, compared as rendered with no
  // interaction.
  tk::Simulator<counter_demo::Message> sim(counter_demo::view(counter_demo::State{}), {760, 420}, tk::Theme::dark(),
                                           toolkit_tests::simulator_settings());
  toolkit_tests::expect_matches_reference(sim.render(), "counter-demo");
}

TEST(Reference, TwiceTheScale) {
  // The same theme sample as the dark reference, at scale factor 2, kept as its own reference.
  auto sim = simulate(theme_sample(0), {300, 420}, tk::Theme::dark(), 2);
  toolkit_tests::expect_matches_reference(sim.render(), "scale-2");
}

}  // namespace
