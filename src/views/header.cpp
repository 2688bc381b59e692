/*
 * Builds the strip across the top of the window from the app state. It holds the open client's
 * icon, a title line with the expansion name and version and locale badges, a folder picker, the
 * realmlist host and the Play button. Each piece reads the selected folder or the open client from
 * the state on its own. The client icon goes through a small cache of image handles keyed by
 * picture id.
 */
#include "src/views/header.h"

#include <fmt/format.h>

#include <map>

#include "core/locale.h"
#include "src/app/update.h"
#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

// Matches the major number first, then refines by minor. For major 1, minors 13 to 15 give the
// first name, 60 and above the second, and anything else (say 1.12) the third. Majors 2 to 5 each
// pick a separate name for one exact minor, e.g. 3.4 against 3.3. Unknown majors get the general
// name.
std::string expansion_name(const core::Version& v) {
  switch (v.major) {
    case 1:
      if (v.minor >= 13 && v.minor <= 15) return "WoW Classic";
      return v.minor >= 60 ? "WoW Forever" : "Vanilla";
    case 2:
      return v.minor == 5 ? "Burning Crusade Classic" : "The Burning Crusade";
    case 3:
      return v.minor == 4 ? "Wrath Classic" : "Wrath of the Lich King";
    case 4:
      return v.minor == 4 ? "Cataclysm Classic" : "Cataclysm";
    case 5:
      return v.minor == 5 ? "Mists of Pandaria Classic" : "Mists of Pandaria";
    case 6:
      return "Warlords of Draenor";
    case 7:
      return "Legion";
    case 8:
      return "Battle for Azeroth";
    case 9:
      return "Shadowlands";
    case 10:
      return "Dragonflight";
    case 11:
      return "The War Within";
    case 12:
      return "Midnight";
    default:
      return "World of Warcraft";
  }
}

namespace {

// One handle per client picture, so that the renderer decodes it once.
tk::ImageHandle client_image_handle(const ClientImage& picture) {
  static std::map<std::uint64_t, tk::ImageHandle> handles;
  auto it = handles.find(picture.id);
  if (it == handles.end()) {
    // On a miss with 17 entries held, the cache is emptied whole, so at most 17 handles live.
    // Evicted pictures are rebuilt on their next request.
    if (handles.size() > 16) handles.clear();
    // `picture.icon` must be set; `view_header` checks `open->image->icon` before calling.
    const auto& icon = *picture.icon;
    it = handles.emplace(picture.id, tk::ImageHandle::from_rgba(icon.width, icon.height, tk::Bytes(icon.rgba))).first;
  }
  return it->second;
}

tk::Element<Message> header_badge(std::string text) {
  return container(tk::widget::text(std::move(text)).size(12))
      .padding(tk::Padding(2, 8))
      .style(style::strong_badge(style::BADGE_GOLD));
}

tk::Element<Message> title_line(const App& app) {
  if (const OpenClient* open = open_client_of(app)) {
    const auto& id = open->identity;
    const auto& v = id.version;
    auto line = tk::Row<Message>()
                    .spacing(10)
                    .align(tk::Alignment::Center)
                    .push(view_title(expansion_name(v), 20))
                    .push(header_badge(fmt::format("{}.{}.{}.{}", v.major, v.minor, v.patch, v.build)));
    // The locale badge appears only when the client's identity carries a locale.
    if (id.locale) line.add(header_badge(std::string(core::locale_code(*id.locale))));
    return line;
  }
  // Without an open client, the title falls back by client state: opening, unusable (in the danger
  // colour), or no client at all.
  if (std::holds_alternative<client_state::Opening>(app.client)) {
    return text(message_text("header-opening")).size(20).style(style::muted_text);
  }
  if (std::holds_alternative<client_state::Unusable>(app.client)) {
    return text(message_text("header-not-usable")).size(20).style(style::danger_text);
  }
  return text(message_text("header-no-client")).size(20).style(style::muted_text);
}

std::optional<tk::Element<Message>> realm_block(const App& app) {
  const auto folder = selected_folder(app);
  if (!folder) return std::nullopt;
  const core::ClientFacts* facts = read_facts(app.clients, *folder);
  // The realm block is omitted unless a folder is selected and its facts include a realmlist with
  // a host.
  if (!facts || !facts->realmlist || !facts->realmlist->host) return std::nullopt;
  const auto& realmlist = *facts->realmlist;
  std::optional<Message> edit;
  // The host button gets a press message only when the realmlist file exists; otherwise
  // `on_press_maybe` receives nothing.
  if (realmlist.file_exists) edit = Message(msg::Clients{clients_msg::EditRealmlist{realmlist.file}});
  return tk::Element<Message>(
      column(text(message_text("header-realm")).size(11).style(style::muted_text),
             button(text(*realmlist.host).size(14)).style(style::ghost_button).on_press_maybe(std::move(edit)))
          .spacing(2));
}

tk::Element<Message> play_button(const App& app) {
  std::string label = message_text("header-play");
  if (const auto folder = selected_folder(app)) {
    // An entry in `app.games` for the selected folder switches the label to running or setting up.
    // Play gets a message only when `play_allowed` agrees.
    if (auto run = app.games.find(*folder); run != app.games.end()) {
      label = message_text(run->second.running ? "header-game-running" : "header-setting-up");
    }
  }
  return button(text(std::move(label)).font(title_font()).size(18))
      .id(tk::widget::Id("play"))
      .padding(tk::Padding(8, 30))
      .style(style::blue_button)
      .on_press_maybe(play_allowed(app) ? std::optional<Message>(msg::Play{}) : std::nullopt);
}

tk::Element<Message> client_picker(const App& app) {
  const auto& folders = app.config.installations;
  // The picker lists the configured installation folders by their full path text, and sends
  // `SelectClient` with the chosen folder.
  return container(pick_list(folders, selected_folder(app))
                       .label([](const std::filesystem::path& p) { return p.string(); })
                       .on_select([](std::filesystem::path folder) { return Message(msg::SelectClient{std::move(folder)}); })
                       .id(tk::widget::Id("client-picker"))
                       .placeholder(message_text("header-select-client"))
                       .text_size(13)
                       .padding(tk::Padding(2, 4))
                       .width(tk::Length::fill())
                       .style(style::borderless_pick_list)
                       .menu_style(style::menu))
      .width(tk::Length::fill())
      .max_width(640);
}

}  // namespace

tk::Element<Message> view_header(const App& app) {
  auto content = tk::Row<Message>().spacing(16).align(tk::Alignment::Center);
  // The 48-pixel icon is added only when there is an open client whose image has an icon.
  if (const OpenClient* open = open_client_of(app); open && open->image && open->image->icon) {
    content.add(image(client_image_handle(*open->image)).width(48).height(48));
  }
  content.add(column(title_line(app), client_picker(app)).spacing(2).width(tk::Length::fill()));
  if (auto realm = realm_block(app)) content.add(std::move(*realm));
  content.add(play_button(app));
  return container(std::move(content))
      .width(tk::Length::fill())
      .height(80)
      .padding(tk::Padding(0, 20))
      .align_y(tk::Alignment::Center)
      .style(style::plain_panel);
}

}  // namespace tarnwick
