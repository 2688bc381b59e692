/*
 * update applies each message to State. Text edits only replace their field, while picks, toggles
 * and submits also add a line to the log. view rebuilds every widget from State, so each field
 * shows the stored value. Each field reports edits as messages that the application routes back
 * into update. title_part gives the window title what was typed and picked.
 */
#pragma once
// The demo application's form: a name field, a masked password field, a
// pick list, a check box, a notes editor and a scrolling log of what was
// done. The demo program shows it under the counter; the toolkit tests drive
// it in the simulator and, through the demo program, in a real window.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "toolkit/widgets.h"

namespace form_demo {

namespace tk = toolkit;

struct NameChanged {
  std::string text;
};
struct SecretChanged {
  std::string text;
};
struct NotesChanged {
  std::string text;
};
struct FruitPicked {
  std::string fruit;
};
struct RememberToggled {
  bool on;
};
struct Submitted {};
using Message = std::variant<NameChanged, SecretChanged, NotesChanged, FruitPicked, RememberToggled, Submitted>;

// A function-local static built once and shared by every view, so the pick list always offers the
// same six entries.
inline const std::vector<std::string>& fruits() {
  static const std::vector<std::string> list{"Apple", "Banana", "Cherry", "Damson", "Elderberry", "Fig"};
  return list;
}

struct State {
  std::string name;
  std::string secret;
  std::string notes;
  std::optional<std::string> fruit;
  bool remember = false;
  // The log starts with one entry, so the log area is never empty on the first view.
  std::vector<std::string> log{"The form is open."};
};

inline void update(State& state, const Message& message) {
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        // Each text message carries the field's whole new content, which replaces the old value
        // rather than being added to it.
        if constexpr (std::is_same_v<M, NameChanged>) state.name = m.text;
        if constexpr (std::is_same_v<M, SecretChanged>) state.secret = m.text;
        if constexpr (std::is_same_v<M, NotesChanged>) state.notes = m.text;
        if constexpr (std::is_same_v<M, FruitPicked>) {
          state.fruit = m.fruit;
          state.log.push_back(fmt::format("Picked {}.", m.fruit));
        }
        if constexpr (std::is_same_v<M, RememberToggled>) {
          state.remember = m.on;
          state.log.push_back(m.on ? "Will remember." : "Will forget.");
        }
        // Logs the current name: "Ann" gives Submitted "Ann"., and an empty name gives Submitted
        // "".
        if constexpr (std::is_same_v<M, Submitted>) state.log.push_back(fmt::format("Submitted \"{}\".", state.name));
      },
      message);
}

// What the window's title adds for the form: what was typed and picked.
inline std::string title_part(const State& state) {
  std::string out;
  // Each part that is set adds its own " | " prefix. The name "Ann", the fruit Fig and remember on
  // give " | Ann | Fig | remembered"; nothing set gives an empty string.
  if (!state.name.empty()) out += " | " + state.name;
  if (state.fruit) out += " | " + *state.fruit;
  if (state.remember) out += " | remembered";
  return out;
}

// The label sits 4 pixels above its field, at size 13 in the secondary text style, and the pair
// fills the width it is given.
inline tk::Element<Message> labelled(std::string label, tk::Element<Message> field) {
  using namespace tk::widget;
  return column(text(std::move(label)).size(13).style(tk::text::secondary), std::move(field)).spacing(4).width(tk::Fill);
}

inline tk::Element<Message> view(const State& state) {
  using namespace tk::widget;
  // Submitting this field sends Submitted, which only adds the current name to the log.
  auto name = text_input("Your name", state.name)
                  .id(Id("name"))
                  .padding(8)
                  .on_input([](std::string s) { return Message(NameChanged{std::move(s)}); })
                  .on_submit(Message(Submitted{}));
  auto secret = text_input("Password", state.secret)
                    .id(Id("secret"))
                    .padding(8)
                    .secure()
                    .on_input([](std::string s) { return Message(SecretChanged{std::move(s)}); });
  auto fruit = pick_list(fruits(), state.fruit)
                   .id(Id("fruit"))
                   .placeholder("Pick a fruit")
                   .padding(tk::Padding(8, 10))
                   .width(tk::Fill)
                   .on_select([](std::string f) { return Message(FruitPicked{std::move(f)}); });
  auto remember = checkbox("Remember me", state.remember)
                      .id(Id("remember"))
                      .text_size(14)
                      .on_toggle([](bool on) { return Message(RememberToggled{on}); });
  auto notes = text_editor(state.notes)
                   .id(Id("notes"))
                   .padding(8)
                   .height(96)
                   .on_input([](std::string s) { return Message(NotesChanged{std::move(s)}); });

  auto log = tk::Column<Message>();
  // Walks from the last entry to the first, so the newest entry shows at the top. With three
  // entries, i takes 2, 1, 0; an empty log runs no pass.
  for (std::size_t i = state.log.size(); i-- > 0;) log = std::move(log).push(text(state.log[i]).size(14));
  // The log column scrolls inside an area fixed at 96 pixels tall. The bordered box around it
  // fills the row's width.
  auto log_area = container(scrollable(container(std::move(log).spacing(4)).padding(tk::Padding(6, 14, 6, 8)))
                                .id(Id("log"))
                                .height(96)
                                .scrollbar_width(8)
                                .scroller_width(8))
                      .style(tk::container::bordered_box)
                      .width(tk::Fill);

  // From top to bottom: the title, a row of name, password and fruit, a row of notes and log, and
  // then the check box.
  return column(text("A form").size(20).bold(),
                row(labelled("Name", std::move(name)), labelled("Password", std::move(secret)),
                    labelled("Fruit", std::move(fruit)))
                    .spacing(12),
                row(labelled("Notes", std::move(notes)), labelled("Log", std::move(log_area))).spacing(12),
                std::move(remember))
      .spacing(10)
      .width(tk::Fill);
}

}  // namespace form_demo
