/*
 * Builds the page for managing game clients. It starts with a picker row of the configured
 * installation folders, with add and remove buttons beside it. Once a folder is selected, the page
 * adds the removal question when one is pending, then the clients view fed from the app's state,
 * then the launch settings for that folder. Every child message is wrapped by `clients` into the
 * application's Message.
 */
#include "src/views/clients_page.h"

#include "core/error.h"
#include "src/clients/view.h"
#include "src/download/handler.h"
#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

// Wraps a clients message into the application's message; it is used directly and as the map for
// the clients view.
Message clients(ClientsMessage m) { return msg::Clients{std::move(m)}; }

tk::Element<Message> picker_row(const App& app, const std::optional<std::filesystem::path>& selected) {
  auto picker = pick_list(app.config.installations, selected)
                    .label([](const std::filesystem::path& p) { return core::path_text(p); })
                    .on_select([](std::filesystem::path folder) { return clients(clients_msg::Select{std::move(folder)}); })
                    .id(Id("clients-picker"))
                    .placeholder(message_text("clients-select-a-client"))
                    .padding(tk::Padding(8, 32, 8, 10))
                    .width(tk::Length::fill())
                    .style(style::pick_list)
                    .menu_style(style::menu);
  std::optional<Message> remove;
  // The remove button gets no message while nothing is selected or while the removal question is
  // already shown.
  if (selected && !app.clients.removing) remove = clients(clients_msg::AskRemove{});
  return row(std::move(picker),
             view_icon_button<Message>("clients-add", Icon::Plus, 38, style::grey_button,
                                       message_text("clients-add-a-client"), clients(clients_msg::AddClient{})),
             view_icon_button<Message>("clients-remove", Icon::Trash, 38, style::red_button,
                                       message_text("clients-remove-hint"), std::move(remove)))
      .spacing(8)
      .align(tk::Alignment::Center);
}

// The question names the folder; Cancel sends KeepClient and Remove sends Remove.
tk::Element<Message> remove_question(const std::filesystem::path& folder) {
  return container(row(text(message_text_with("clients-remove-question", {{"path", core::path_text(folder)}}))
                           .width(tk::Length::fill())
                           .style(style::danger_text),
                       button(text(message_text("clients-cancel")))
                           .style(style::text_button)
                           .on_press(clients(clients_msg::KeepClient{})),
                       button(text(message_text("clients-remove")))
                           .style(style::red_button)
                           .on_press(clients(clients_msg::Remove{})))
                       .spacing(8)
                       .align(tk::Alignment::Center))
      .padding(tk::Padding(6, 12))
      .width(tk::Length::fill())
      .style(style::badge(style::BADGE_DANGER));
}

// A labelled one-line input of the launch settings, sending its whole text at each edit.
template <class Case>
tk::Element<Message> launch_input(const char* label, const char* id, std::string value, std::string placeholder) {
  // Case is the clients message type, constructed from the input's full text on each edit.
  return column(text(message_text(label)).size(14),
                text_input(std::move(placeholder), std::move(value))
                    .id(Id(id))
                    .size(14)
                    .padding(tk::Padding(8))
                    .width(tk::Length::fill())
                    .style(style::text_input)
                    .on_input([](std::string t) { return clients(Case{std::move(t)}); }))
      .spacing(4);
}

tk::Element<Message> starting_the_game(const App& app, const std::filesystem::path& folder) {
  // The settings shown are the ones launch_settings_for picks from the configuration for this
  // folder.
  const Launch launch = launch_settings_for(app.config.launch, folder);
  auto hint = [](const char* id) { return text(message_text(id)).size(13).style(style::muted_text).width(tk::Length::fill()); };
  // The command field shows "wine" as its placeholder; the companion and environment fields have
  // none, and each carries a muted hint below it.
  return column(view_title(message_text("clients-starting-the-game"), 16),
                column(launch_input<clients_msg::CompanionChanged>("clients-run-with-the-game", "clients-companion",
                                                                   launch.companion, ""),
                       hint("clients-with-the-game"))
                    .spacing(6),
                launch_input<clients_msg::CommandChanged>("clients-command", "clients-command", launch.command, "wine"),
                column(launch_input<clients_msg::EnvironmentChanged>("clients-environment-variables", "clients-environment",
                                                                     launch.env, ""),
                       hint("clients-added-variables"))
                    .spacing(6))
      .spacing(10);
}

}  // namespace

tk::Element<Message> view_clients_page(const App& app, std::optional<std::string> status_line) {
  const auto selected = selected_folder(app);
  auto page = tk::Column<Message>().spacing(14).max_width(860).width(tk::Length::fill()).push(picker_row(app, selected));
  // With no folder selected, the page holds only the picker row.
  if (!selected) return page;
  // The removal question sits above the clients view while a removal is pending.
  if (app.clients.removing) page.add(remove_question(*selected));
  const OpenClient* open = open_client_of(app);
  // The open client's identity is passed only when a client is open, else null; the sixth value is
  // true when may_start_download_job says no download job may start.
  const ClientsViewInput input{app.clients,
                               app.config,
                               *selected,
                               open ? &open->identity : nullptr,
                               is_selected_game_running(app),
                               !may_start_download_job(app.download),
                               std::move(status_line)};
  // map wraps each message of the clients view through `clients`.
  page.add(clients_view(input).map(clients));
  page.add(starting_the_game(app, *selected));
  return page;
}

}  // namespace tarnwick
