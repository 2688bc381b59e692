/*
 * update changes State for each message, and view builds a fresh element tree from State each
 * time. Buttons carry messages, which the application feeds back to update. State starts with
 * dialog_open set, so the modal shows on the first view. The style functions take the theme and
 * return container styles that view attaches to the tooltip, panel, dialog and backdrop.
 */
#pragma once
// The demo application's state, messages and view: a counter with a
// button and its tooltip, a progress bar that follows the count, a tinted
// SVG icon, and a panel whose stack shows a modal dialog over it. The demo
// program runs it in a window; the toolkit tests drive it in the simulator.
#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "toolkit/core/bytes.h"
#include "toolkit/widgets.h"

namespace counter_demo {

namespace tk = toolkit;

struct Increment {};
struct Reset {};
struct OpenDialog {};
struct CloseDialog {};
using Message = std::variant<Increment, Reset, OpenDialog, CloseDialog>;

struct State {
  int count = 0;
  bool dialog_open = true;
};

// Each message type is picked at compile time by if constexpr. count has no upper bound here; only
// view clamps what it shows on the bar.
inline void update(State& state, const Message& message) {
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Increment>) ++state.count;
        if constexpr (std::is_same_v<M, Reset>) state.count = 0;
        if constexpr (std::is_same_v<M, OpenDialog>) state.dialog_open = true;
        if constexpr (std::is_same_v<M, CloseDialog>) state.dialog_open = false;
      },
      message);
}

// A single-colour star, tinted by its style.
inline const tk::SvgHandle& star_icon() {
  // Built once on the first call. from_memory gives each handle a new id, so reusing this one
  // handle keeps the same id on every redraw.
  static const tk::SvgHandle handle = [] {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">)"
        R"(<path d="M12 2l3.1 6.3 6.9 1-5 4.9 1.2 6.8L12 17.8 5.8 21l1.2-6.8-5-4.9 6.9-1z" fill="black"/></svg>)";
    return tk::SvgHandle::from_memory(tk::Bytes(std::vector<std::uint8_t>(svg.begin(), svg.end())));
  }();
  return handle;
}

inline tk::container::Style tooltip_style(const tk::Theme&) {
  tk::container::Style s;
  s.background = tk::Background(tk::Color{10 / 255.0f, 10 / 255.0f, 30 / 255.0f, 0.96f});
  s.border = tk::Border{tk::Color::rgb8(140, 140, 140), 1, tk::Radius(0)};
  s.text_color = tk::Color::rgb8(230, 230, 230);
  return s;
}

inline tk::container::Style panel_style(const tk::Theme& theme) {
  tk::container::Style s;
  // Weak background fill with a strong border from the theme's extended palette, and corners of
  // radius 6.
  s.background = tk::Background(theme.extended().background.weak.color);
  s.border = tk::Border{theme.extended().background.strong.color, 1, tk::Radius(6)};
  return s;
}

inline tk::container::Style dialog_style(const tk::Theme& theme) {
  // Starts from panel_style, so the dialog keeps the panel's border. It then swaps in the base
  // background and adds a shadow 4 pixels down with blur 18.
  tk::container::Style s = panel_style(theme);
  s.background = tk::Background(theme.extended().background.base.color);
  s.shadow = tk::Shadow{tk::Color::black.with_alpha(0.7f), {0, 4}, 18};
  return s;
}

inline tk::container::Style backdrop_style(const tk::Theme&) {
  tk::container::Style s;
  s.background = tk::Background(tk::Color::black.with_alpha(0.6f));
  return s;
}

// An indeterminate bar drawn with quads of its own: a short bar slides to
// and fro over a track, asking for a frame after every frame.
inline tk::QuadCanvas busy_bar() {
  return tk::widget::quad_canvas(
             260, 6,
             [](tk::Renderer& r, const tk::Rectangle& b, float seconds, const tk::Theme& theme) {
               // p = (1 − cos(2π·t/2.4)) / 2 runs 0 → 1 → 0 every 2.4 seconds: 0 at t = 0, 1 at t
               // = 1.2.
               const float p = (1 - std::cos(2 * 3.14159265f * seconds / 2.4f)) * 0.5f;
               r.fill_quad(tk::Quad{b, tk::Border{tk::Color::transparent, 0, tk::Radius(2)}, {}, true},
                           theme.extended().background.strong.color);
               // The bar is 30% of the track wide and travels over the other 70%. With a 260-wide
               // track and p = 1 it starts at 182, so its right edge meets the track's end.
               const tk::Rectangle bar{b.x + (b.width - 0.3f * b.width) * p, b.y, 0.3f * b.width, b.height};
               r.fill_quad(tk::Quad{bar, tk::Border{tk::Color::transparent, 0, tk::Radius(2)}, {}, true},
                           theme.extended().primary.base.color);
             })
      .animate();
}

inline tk::Element<Message> view(const State& state) {
  using namespace tk::widget;
  // Counts above 10 are held at 10, so the bar stays full: a count of 14 still draws as 10 of 10.
  const float progress = static_cast<float>(std::min(state.count, 10));

  // The left column is fixed at 300 pixels wide. The Reset button in it gets a message only while
  // count is above zero.
  auto counter =
      column(row(svg(star_icon()).width(32).height(32).style([](const tk::Theme& t, tk::svg::Status) {
               return tk::svg::Style{t.palette().primary};
             }),
                 text("Counter").size(28).bold())
                 .spacing(10)
                 .align(tk::Alignment::Center),
             text(fmt::format("Count: {}", state.count)).size(20),
             tooltip(button(text("Increment")).on_press(Message(Increment{})).id(tk::widget::Id("increment")),
                     text("Adds one to the count. The bar below fills at ten."), tk::tooltip::Position::Bottom)
                 .padding(tk::Padding(6, 10))
                 .max_width(220)
                 .style(tooltip_style),
             progress_bar(0, 10, progress).width(260).height(12),
             busy_bar(),
             row(button(text("Reset")).on_press_maybe(state.count > 0 ? std::optional(Message(Reset{})) : std::nullopt)
                     .style(tk::button::secondary),
                 button(text("Show dialog")).on_press(Message(OpenDialog{})).style(tk::button::secondary))
                 .spacing(10))
          .spacing(16)
          .width(tk::Length::fixed(300));

  // The panel content fills both axes, so it takes up the whole stack the dialog is layered over.
  auto panel_content = container(column(text("A panel").size(20).bold(),
                                        text("The stack puts a modal dialog over this panel; what lies "
                                             "beneath it gets no input while it is open."))
                                     .spacing(8))
                           .padding(16)
                           .width(tk::Length::fill())
                           .height(tk::Length::fill())
                           .style(panel_style);

  auto dialog = container(column(text("A modal dialog").size(18).bold(), text("Close it to use the panel again."),
                                 button(text("Close")).on_press(Message(CloseDialog{})).id(tk::widget::Id("close")))
                              .spacing(10))
                    .padding(16)
                    .max_width(260)
                    .style(dialog_style);

  // The dimmed backdrop container holds the dialog, centred. Wrapped in opaque, it is the layer
  // that the stack puts above the panel.
  auto modal = opaque(container(std::move(dialog)).center().style(backdrop_style));
  // The modal layer is pushed only while dialog_open is set; otherwise the stack holds the panel
  // alone.
  auto panel = tk::Stack<Message>(tk::wrap, std::move(panel_content))
                   .push_maybe(state.dialog_open ? std::optional(std::move(modal)) : std::nullopt)
                   .width(tk::Length::fill())
                   .height(tk::Length::fill());

  // Counter and panel sit side by side 24 pixels apart, with 24 pixels of padding around both.
  return container(row(std::move(counter), std::move(panel)).spacing(24)).padding(24);
}

}  // namespace counter_demo
