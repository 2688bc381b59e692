#pragma once
// The error toasts: the errors that belong to no dialog, in one red badge
// with a button that dismisses them all.
#include <optional>

#include "src/errors.h"
#include "src/i18n.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// None for no toasts; else one line per toast, oldest first, and "Dismiss" sending `dismiss`.
template <class M>
std::optional<toolkit::Element<M>> view_error_toasts(const Toasts& toasts, M dismiss) {
  using namespace toolkit::widget;
  if (toasts.empty()) return std::nullopt;
  auto lines = column().spacing(4).width(toolkit::Length::fill());
  for (const auto& toast : toasts) lines.add(text(toast));
  auto dismiss_button = button(text(message_text("errors-dismiss"))).style(style::text_button).on_press(std::move(dismiss));
  return toolkit::Element<M>(container(row(std::move(lines), std::move(dismiss_button)).spacing(8).align(toolkit::Alignment::Center))
                                 .padding(toolkit::Padding(6, 12))
                                 .width(toolkit::Length::fill())
                                 .style(style::badge(style::BADGE_DANGER)));
}

}  // namespace tarnwick
