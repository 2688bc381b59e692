/*
 * Builds the modal layer over the window. While the app is quitting it shows the quit question.
 * Otherwise it shows the client download dialog, if `download_view` yields one. Each dialog is
 * paired with the message a backdrop press sends.
 */
#include "src/views/dialog_layer.h"

#include "src/app/quit.h"
#include "src/download/view.h"
#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

using namespace toolkit::widget;

toolkit::Element<Message> view_quit_dialog(const std::vector<std::string>& activities) {
  // Any listed activity makes the dialog busy: it shows the list and the warning, and turns the
  // quit button red with the 'anyway' label. An empty list gives the finished text and a blue
  // button.
  const bool busy = !activities.empty();
  auto body = toolkit::Column<Message>().push(view_title(message_text("window-quit-title"), 20)).spacing(14);
  if (busy) {
    auto lines = column().spacing(2);
    for (const auto& line : activities) lines.add(text(line).size(13));
    body.add(container(std::move(lines)).padding(10).width(toolkit::Length::fill()).style(style::well));
  }
  body.add(text(message_text(busy ? "window-quit-explanation" : "window-quit-finished")).style(style::muted_text));
  auto quit = button(text(message_text(busy ? "window-quit-anyway" : "window-quit")))
                  .id(toolkit::widget::Id("quit-anyway"))
                  .style(busy ? style::red_button : style::blue_button)
                  .on_press(Message(msg::QuitAnyway{}));
  body.add(row(horizontal_space(),
               button(text(message_text("window-keep-open"))).style(style::text_button).on_press(Message(msg::KeepOpen{})),
               std::move(quit))
               .spacing(8));
  return container(std::move(body)).padding(24).width(560).style(style::panel);
}

std::optional<DialogLayer> view_dialog_layer(const App& app) {
  if (app.quitting) return DialogLayer{view_quit_dialog(activity_description(app)), Message(msg::KeepOpen{})};
  const auto& record = app.download.download;
  if (!record) return std::nullopt;
  // The game counts as running only when the record names a client and `app.games` has an entry
  // for that client.
  const bool running = record->client && app.games.contains(*record->client);
  auto dialog = download_view(*record, running);
  if (!dialog) return std::nullopt;
  // The download dialog speaks `DownloadMessage`, so `map` wraps each one in `msg::Download`. A
  // backdrop press sends `Hide`.
  return DialogLayer{std::move(*dialog).map([](DownloadMessage m) { return Message(msg::Download{std::move(m)}); }),
                     Message(msg::Download{download_msg::Hide{}})};
}

}  // namespace tarnwick
