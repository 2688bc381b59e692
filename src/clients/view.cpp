/*
 * Builds the Clients page's view of one selected folder from ClientsViewInput. clients_view
 * chooses by the folder's entry: a missing or still-reading entry shows a placeholder, a failed
 * read shows its error, and a finished read stacks read_client's sections. Controls are disabled
 * by giving them no message, for example while a download runs, patches are being looked at, the
 * game runs or a dialog is open. with_tip adds an explanation to some disabled controls. The
 * field-row, text-button and link-style helpers are exported as well.
 */
#include "src/clients/view.h"

#include "core/error.h"
#include "core/text.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;
using CM = ClientsMessage;

namespace {

// The tooltip of this page's disabled controls.
template <class E>
tk::Element<CM> with_tip(E control, std::string tip) {
  // The tip sits below the control in size-13 text, in a padded bubble no wider than 360.
  return tooltip(std::move(control), tooltip_text(std::move(tip), 13), tk::tooltip::Position::Bottom)
      .padding(tk::Padding(6, 10))
      .max_width(360)
      .style(style::tooltip_bubble);
}

tk::Element<CM> value_text(std::string value) { return text(std::move(value)).size(14); }

tk::Element<CM> torrent_section(const ClientsViewInput& in) {
  // Whether this folder has a torrent source decides the shown name, the button label and its link
  // or grey style.
  const auto torrent = in.config.torrents.find(in.folder);
  const bool has = torrent != in.config.torrents.end();
  // Editing is disabled while the editor is already open or a download runs.
  const bool enabled = !in.page.source_edit && !in.downloading;
  auto value = tk::Row<CM>().spacing(12).align(tk::Alignment::Center);
  value.add(value_text(has ? torrent->second.name : message_text("clients-not-set")));
  value.add(view_text_button(message_text(has ? "clients-change" : "clients-set-ellipsis"),
                             has ? tk::button::StyleFn(link_button_style) : tk::button::StyleFn(style::grey_button),
                             enabled ? std::optional<CM>(clients_msg::EditSource{}) : std::nullopt));
  return view_field_row<CM>(message_text("clients-torrent"), std::move(value));
}

tk::Element<CM> source_editor(const ClientsViewInput& in, const std::string& edit) {
  // The same condition gates both Enter and the Set button, so a blank source can't be set either
  // way.
  const bool can_set = !core::trim_space(edit).empty() && !in.downloading;
  auto input = text_input(message_text("clients-source-placeholder"), edit)
                   .id(Id("clients-source"))
                   .size(14)
                   .padding(tk::Padding(6, 8))
                   .width(tk::Length::fill())
                   .style(style::text_input)
                   .on_input([](std::string text) -> CM { return clients_msg::SourceEdited{std::move(text)}; });
  // on_submit is attached only when the source can be set, so Enter in a blank field sends
  // nothing.
  tk::Element<CM> field =
      can_set ? tk::Element<CM>(std::move(input).on_submit(CM(clients_msg::SetSource{}))) : tk::Element<CM>(std::move(input));
  auto choose = view_text_button(message_text("clients-choose-file"), style::grey_button,
                                 in.page.picking_file ? std::nullopt : std::optional<CM>(clients_msg::ChooseTorrentFile{}));
  auto buttons = row(view_text_button(message_text("clients-cancel"), style::text_button, CM(clients_msg::CancelSource{})),
                     view_text_button(message_text("clients-set"), style::blue_button,
                                      can_set ? std::optional<CM>(clients_msg::SetSource{}) : std::nullopt))
                     .spacing(8);
  return column(row(std::move(field), std::move(choose)).spacing(8).align(tk::Alignment::Center),
                text(message_text("clients-source-help")).size(13).style(style::muted_text), std::move(buttons))
      .spacing(8);
}

tk::Element<CM> integrity_section(const ClientsViewInput& in) {
  // While this folder's patches are looked at, Check is disabled and its tip says why.
  const bool inspecting = in.page.inspecting.contains(in.folder);
  const bool enabled = !in.downloading && !inspecting;
  auto check =
      view_text_button(message_text("clients-check"), style::grey_button, enabled ? std::optional<CM>(clients_msg::Check{}) : std::nullopt);
  auto line = tk::Row<CM>().spacing(12).align(tk::Alignment::Center);
  line.add(text(message_text("clients-file-integrity")).size(14).width(tk::Length::fixed(100)));
  line.add(inspecting ? with_tip(std::move(check), message_text("patches-looking")) : std::move(check));
  // The check status line appears only when a status is given, and it takes the rest of the row.
  if (in.check_status) line.add(text(*in.check_status).size(14).width(tk::Length::fill()));
  return line;
}

tk::Element<CM> languages_section(const ClientsViewInput& in, const core::ClientFacts& facts) {
  auto section = tk::Column<CM>().spacing(8);
  // With no locale a "none found" text is shown, with one its plain code, and only with two or
  // more a pick list to switch between them.
  if (facts.locales.empty()) {
    section.add(view_field_row<CM>(message_text("clients-languages"), value_text(message_text("clients-none-found"))));
  } else if (facts.locales.size() == 1) {
    section.add(view_field_row<CM>(message_text("clients-languages"),
                                   value_text(std::string(core::locale_code(facts.locales.front())))));
  } else {
    auto pick = pick_list(facts.locales, facts.locale)
                    .label([](const core::Locale& l) { return std::string(core::locale_code(l)); })
                    .id(Id("clients-language"))
                    .text_size(14)
                    .padding(control_padding())
                    .style(style::pick_list)
                    .menu_style(style::menu);
    using Select = std::function<CM(core::Locale)>;
    // While the game runs the list gets no select handler, so it can't be changed, and the tip
    // explains why.
    auto list = std::move(pick).on_select_maybe(
        in.game_running ? std::optional<Select>()
                        : std::optional<Select>([](core::Locale l) -> CM { return clients_msg::SwitchLocale{l}; }));
    tk::Element<CM> value = in.game_running ? with_tip(std::move(list), message_text("game-keeps-config"))
                                            : tk::Element<CM>(std::move(list));
    section.add(view_field_row<CM>(message_text("clients-language"), std::move(value)));
  }
  // Manage is offered when a torrent source is set or there is more than one locale, and it is
  // disabled during a download.
  if (in.config.torrents.contains(in.folder) || facts.locales.size() > 1) {
    section.add(view_text_button(message_text("clients-manage"), style::grey_button,
                                 in.downloading ? std::nullopt : std::optional<CM>(clients_msg::ManageLanguages{})));
  }
  return section;
}

// The one warning a realmlist deserves, if any.
std::optional<std::string> realmlist_warning(const std::optional<core::RealmlistFacts>& realmlist) {
  // Without realmlist facts the warning is no-realmlist. With a file present, a bare host wins
  // over a missing host, which warns no-server. Without a file, a missing host warns no-realmlist
  // before a bare host is considered.
  if (!realmlist) return message_text("clients-no-realmlist");
  const bool bare = realmlist->bare_host.has_value();
  auto bare_text = [&] { return message_text_with("clients-bare-host", {{"host", *realmlist->bare_host}}); };
  if (realmlist->file_exists) {
    if (bare) return bare_text();
    if (!realmlist->host) return message_text("clients-no-server");
    return std::nullopt;
  }
  if (!realmlist->host) return message_text("clients-no-realmlist");
  if (bare) return bare_text();
  return std::nullopt;
}

tk::Element<CM> realmlist_section(const ClientsViewInput& in, const core::ClientFacts& facts) {
  auto value = tk::Row<CM>().spacing(6).align(tk::Alignment::Center);
  // Without realmlist facts only a text is shown, with neither the edit nor the reread button.
  if (!facts.realmlist) {
    value.add(value_text(message_text("clients-no-realmlist-file")));
  } else {
    const auto& r = *facts.realmlist;
    // Order of choice: no host shows "not set"; a host taken from the settings is wrapped in the
    // from-settings text; otherwise the host is shown as it is.
    std::string shown = !r.host                ? message_text("clients-not-set")
                        : r.host_from_config   ? message_text_with("clients-from-settings", {{"host", *r.host}})
                                               : *r.host;
    value.add(value_text(std::move(shown)));
    // The edit button opens r.file, so it appears only when that file exists; the reread button is
    // always there.
    if (r.file_exists) {
      value.add(view_icon_button<CM>("clients-edit-realmlist", Icon::Pencil, 26, link_button_style,
                                     message_text("clients-edit-realmlist-hint"), CM(clients_msg::EditRealmlist{r.file})));
    }
    value.add(view_icon_button<CM>("clients-refresh-realmlist", Icon::Refresh, 26, link_button_style,
                                   message_text("clients-reread-realmlist-hint"),
                                   CM(clients_msg::RereadRealmlist{in.folder})));
  }
  auto section = tk::Column<CM>().spacing(6).push(view_field_row<CM>(message_text("clients-realmlist"), std::move(value)));
  if (auto warning = realmlist_warning(facts.realmlist)) {
    section.add(text(std::move(*warning)).size(13).style(style::warning_text).width(tk::Length::fill()));
  }
  return section;
}

tk::Element<CM> memory_section(const ClientsViewInput& in, const core::ClientFacts& facts) {
  // Only On ticks the box; read_client never builds this section for Unknown.
  const bool on = facts.large_address_aware == core::LargeAddressAware::On;
  auto box = checkbox(message_text("clients-large-address-aware"), on)
                 .text_size(14)
                 .size(16)
                 .spacing(8)
                 .style(style::checkbox);
  // The explicit callback type lets nullopt be passed, which leaves the box untoggleable while the
  // game runs.
  tk::Element<CM> control = in.game_running
                                ? with_tip(std::move(box).template on_toggle_maybe<std::function<CM(bool)>>(std::nullopt),
                                           message_text("game-keeps-exe"))
                                : tk::Element<CM>(std::move(box).on_toggle(
                                      [](bool v) -> CM { return clients_msg::SetLargeAddressAware{v}; }));
  return column(view_field_row<CM>(message_text("clients-memory"), std::move(control)),
                text(message_text("clients-memory-hint")).size(13).style(style::muted_text).width(tk::Length::fill()))
      .spacing(6);
}

tk::Element<CM> read_client(const ClientsViewInput& in, const core::ClientFacts& facts) {
  auto page = tk::Column<CM>().spacing(14).width(tk::Length::fill());
  page.add(view_field_row<CM>(message_text("clients-folder"), value_text(core::path_text(in.folder))));
  // The version row appears only when the selected client was identified.
  if (in.identity) {
    const auto& v = in.identity->version;
    page.add(view_field_row<CM>(message_text("clients-version"),
                                value_text(fmt::format("{}.{}.{}.{}", v.major, v.minor, v.patch, v.build))));
  }
  page.add(torrent_section(in));
  // The source editor sits right under the torrent row, and only while source_edit holds text.
  if (in.page.source_edit) page.add(source_editor(in, *in.page.source_edit));
  page.add(integrity_section(in));
  page.add(languages_section(in, facts));
  page.add(realmlist_section(in, facts));
  page.add(view_field_row<CM>(message_text("clients-size"), value_text(format_size(facts.size))));
  // The memory section is hidden when the executable's large-address state is Unknown.
  if (facts.large_address_aware != core::LargeAddressAware::Unknown) page.add(memory_section(in, facts));
  return page;
}

}  // namespace

template <class M>
tk::Element<M> view_field_row(std::string label, tk::Element<M> value) {
  // The fixed 100-wide label keeps the values of all rows aligned in one column.
  return row(text(std::move(label)).size(14).width(tk::Length::fixed(100)), std::move(value))
      .spacing(12)
      .align(tk::Alignment::Center);
}
// The template is defined in this file, so each message type that uses it needs its own
// instantiation here.
template tk::Element<CM> view_field_row<CM>(std::string, tk::Element<CM>);

tk::Element<CM> view_text_button(std::string label, tk::button::StyleFn style_fn, std::optional<CM> message) {
  // A nullopt message disables the button; every disabled button on this page relies on this.
  return button(text(std::move(label)).size(13)).padding(control_padding()).style(std::move(style_fn)).on_press_maybe(std::move(message));
}

tk::button::Style link_button_style(const tk::Theme&, tk::button::Status status) {
  const auto gold = tk::Color::rgb8(255, 199, 0);
  tk::button::Style s;
  // Active shows only gold text with no background, Hovered and Pressed tint the background with
  // gold at 0.12 and 0.2 alpha, and Disabled is grey text.
  switch (status) {
    case tk::button::Status::Active:
      s.text_color = gold;
      break;
    case tk::button::Status::Hovered:
      s.background = tk::Background(gold.with_alpha(0.12f));
      s.text_color = tk::Color::rgb8(255, 230, 31);
      break;
    case tk::button::Status::Pressed:
      s.background = tk::Background(gold.with_alpha(0.2f));
      s.text_color = gold;
      break;
    case tk::button::Status::Disabled:
      s.text_color = tk::Color::rgb8(128, 128, 128);
      break;
  }
  return s;
}

tk::Element<CM> clients_view(const ClientsViewInput& in) {
  const auto entry = in.page.clients.find(in.folder);
  // A folder not yet in the map is treated like one being read, so it shows the reading text.
  if (entry == in.page.clients.end() || std::holds_alternative<client_entry::Reading>(entry->second)) {
    return text(message_text("clients-reading-folder")).size(14);
  }
  if (const auto* failed = std::get_if<client_entry::Failed>(&entry->second)) {
    return text(message_text_with("clients-could-not-read-folder", {{"error", failed->text}}))
        .size(14)
        .width(tk::Length::fill());
  }
  // Reading and Failed have both returned above, so only Read remains and std::get can't throw.
  return read_client(in, std::get<client_entry::Read>(entry->second).facts);
}

}  // namespace tarnwick
