/*
 * Combines the counter and form applications into one. State holds each part's state, and Message
 * is either part's message. update passes each message to the matching part's update, and view
 * maps each part's messages into the combined variant before stacking the two parts.
 */
#pragma once
// The demo program's application: the counter of counter.h above the form
// of form.h, in one window whose title follows both.
#include <string>
#include <variant>

#include <fmt/format.h>

#include "toolkit/examples/counter.h"
#include "toolkit/examples/form.h"

namespace demo {

namespace tk = toolkit;

struct State {
  counter_demo::State counter;
  form_demo::State form;
};
using Message = std::variant<counter_demo::Message, form_demo::Message>;

inline constexpr tk::Size window_size{760, 720};
// The counter area keeps this fixed height, so the form below it always starts at the same place.
inline constexpr float counter_height = 420;

inline void update(State& state, const Message& message) {
  // A variant holds one alternative at a time, so exactly one of these two branches runs.
  if (const auto* c = std::get_if<counter_demo::Message>(&message)) counter_demo::update(state.counter, *c);
  if (const auto* f = std::get_if<form_demo::Message>(&message)) form_demo::update(state.form, *f);
}

inline std::string title(const State& state) {
  // Example: count 3 and the name "Ann" give "Toolkit demo: 3 | Ann".
  return fmt::format("Toolkit demo: {}{}", state.counter.count, form_demo::title_part(state.form));
}

inline tk::Element<Message> view(const State& state) {
  using namespace tk::widget;
  auto counter = counter_demo::view(state.counter).map([](counter_demo::Message m) { return Message(std::move(m)); });
  auto form = form_demo::view(state.form).map([](form_demo::Message m) { return Message(std::move(m)); });
  return column(container(std::move(counter)).height(counter_height).width(tk::Fill),
                container(std::move(form)).padding(tk::Padding(0, 24, 24, 24)).width(tk::Fill));
}

}  // namespace demo
