/*
 * Builds the screen shown in place of the normal window when the settings file can't be read.
 * `panel` lays out the recovery state and emits `RecoveryMessage`s: the file's path with buttons
 * to show, edit or reread it, the read error, the folders an overwrite would forget, and Quit or
 * Overwrite. `view_recovery_screen` maps those messages into `Message::Recovery` and centres the
 * panel in a scrollable area below any error toasts.
 */
#include "src/views/recovery_screen.h"

#include <fmt/format.h>

#include "src/i18n.h"
#include "src/views/helpers.h"
#include "src/views/toasts.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

tk::Element<RecoveryMessage> panel(const RecoveryState& state) {
  // Shared styling for the explanatory paragraphs, which are looked up by message id.
  const auto muted = [](const char* id) { return text(message_text(id)).style(style::muted_text); };
  auto path_link = button(text(fmt::format("{} ↗", state.path.string())).size(12))
                       .padding(tk::Padding(2, 8))
                       .style(tk::button::primary)
                       .on_press(RecoveryMessage(recovery_msg::ShowFolder{}));
  // The path can be long: the buttons go onto another line rather than being squeezed.
  auto links = wrapping_row(view_with_tooltip(std::move(path_link), message_text("recovery-show-folder")),
                   button(text(message_text("recovery-edit"))).style(style::grey_button).on_press(RecoveryMessage(recovery_msg::EditFile{})),
                   button(text(message_text("recovery-read-again"))).style(style::grey_button).on_press(RecoveryMessage(recovery_msg::ReadAgain{})))
                   .spacing(8)
                   .line_spacing(8)
                   .align(tk::Alignment::Center);
  // The count picks one of three sentences. 0 gives the nothing-forgotten text, 1 gives the
  // singular text, and 3, for example, gives the many text with count 3 passed as a number.
  const std::size_t n = state.folders.size();
  auto forgets = tk::Column<void>().spacing(4);
  forgets.add(text(n == 0   ? message_text("recovery-forgets-nothing")
                   : n == 1 ? message_text("recovery-forgets-one")
                            : message_text_with("recovery-forgets-many", {{"count", static_cast<double>(n)}})));
  // Each folder follows as its own monospace bullet line.
  for (const auto& folder : state.folders) {
    forgets.add(text(fmt::format("• {}", folder.string())).font(tk::Font::monospace()).size(13));
  }
  auto body = tk::Column<RecoveryMessage>()
                  .spacing(14)
                  .push(view_title(message_text("recovery-title"), 22))
                  .push(muted("recovery-about"))
                  .push(std::move(links))
                  .push(container(text(state.error).font(tk::Font::monospace()).size(13))
                            .padding(10)
                            .width(tk::Length::fill())
                            .style(style::well));
  // Added only when `state.retried` is set, between the error well and the forgotten folders.
  if (state.retried) body.add(text(message_text("recovery-retried")).size(13).style(style::warning_text));
  body.add(std::move(forgets));
  body.add(muted("recovery-unaffected"));
  // The horizontal space pushes Quit and the red Overwrite button to the right edge.
  body.add(row(horizontal_space(),
               button(text(message_text("recovery-quit"))).style(style::text_button).on_press(RecoveryMessage(recovery_msg::Quit{})),
               button(text(message_text("recovery-overwrite"))).style(style::red_button).on_press(RecoveryMessage(recovery_msg::Overwrite{})))
               .spacing(8));
  return container(std::move(body)).padding(24).width(tk::Length::fill()).max_width(680).style(style::panel);
}

}  // namespace

tk::Element<Message> view_recovery_screen(const App& app) {
  auto window = tk::Column<Message>().spacing(14).padding(20).width(tk::Length::fill()).height(tk::Length::fill());
  // The toasts come first in the column, above the panel, and dismissing them sends DismissErrors.
  if (auto toasts = view_error_toasts(app.errors, Message(msg::DismissErrors{}))) window.add(std::move(*toasts));
  // Without recovery state the screen holds only the toasts on the night background.
  if (app.recovery) {
    auto wrapped = panel(*app.recovery).map([](RecoveryMessage m) { return Message(msg::Recovery{std::move(m)}); });
    // The scrollable shrinks to the panel's height and is centred in the remaining space. A short
    // panel therefore sits mid-window, and a tall one scrolls.
    window.add(container(scrollable(container(std::move(wrapped)).center_x(tk::Length::fill()))
                             .height(tk::Length::shrink())
                             .style(style::scrollable))
                   .center(tk::Length::fill()));
  }
  return container(std::move(window)).width(tk::Length::fill()).height(tk::Length::fill()).style(style::night);
}

}  // namespace tarnwick
