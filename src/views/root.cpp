/*
 * Picks the whole window from the App state: the recovery screen, a first-run screen with the
 * add-a-client form, or the normal window. The normal window is a sidebar beside a header and a
 * page area. The page area is a stack: the Addons page is always its bottom layer, the page of any
 * other tab is laid over it, and a bottom-centred column of floating panels goes on top. At most
 * one modal dialog is stacked over everything, chosen by a fixed priority in `modal_dialog`
 * together with the message a backdrop click sends.
 */
#include "src/views/root.h"

#include "src/addons/view.h"
#include "src/app/update.h"
#include "src/i18n.h"
#include "src/mods/banner_view.h"
#include "src/mods/page_view.h"
#include "src/recognize/view.h"
#include "src/patches/view.h"
#include "src/transfer/handler.h"
#include "src/transfer/view.h"
#include "src/views/clients_page.h"
#include "src/views/dialog_layer.h"
#include "src/views/download_summary.h"
#include "src/views/header.h"
#include "src/views/helpers.h"
#include "src/views/recovery_screen.h"
#include "src/views/settings_page.h"
#include "src/views/setup_form.h"
#include "src/views/status.h"
#include "src/views/toasts.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

constexpr const char* PROGRAM_VERSION = TARNWICK_VERSION_TEXT;

// Gives the widget id of each sidebar tab. Settings, and any value outside the four cases, falls
// through to "page-settings".
const char* tab_id(Tab tab) {
  switch (tab) {
    case Tab::Addons:
      return "page-addons";
    case Tab::Mods:
      return "page-mods";
    case Tab::Clients:
      return "page-clients";
    case Tab::Settings:
      break;
  }
  return "page-settings";
}

// The current tab gets the selected nav style. Pressing any tab, the current one included, sends
// SelectTab.
tk::Element<Message> tab_button(Tab tab, Tab current) {
  return button(text(tab_label(tab)).size(15))
      .id(tk::widget::Id(tab_id(tab)))
      .padding(tk::Padding(8, 14))
      .width(tk::Length::fill())
      .style(style::nav_tab(tab == current))
      .on_press(Message(msg::SelectTab{tab}));
}

tk::Element<Message> tab_pair(Tab first, Tab second, Tab current) {
  auto [a, b] = view_tab_buttons(first, second, current);
  return tk::Column<Message>().spacing(4).push(std::move(a)).push(std::move(b));
}

tk::Element<Message> product_button() {
  auto content = row(svg(icon_handle(Icon::Emblem)).width(48).height(48),
                     column(view_title("Tarnwick", 20),
                            text(fmt::format("v{}", PROGRAM_VERSION)).size(12).style(style::muted_text))
                         .spacing(2))
                     .spacing(8)
                     .align(tk::Alignment::Center);
  // Little padding, so that the name in the title face fits beside the emblem.
  auto product = button(std::move(content))
                     .padding(tk::Padding(4, 2))
                     .style(style::ghost_button)
                     .on_press(Message(msg::OpenWebsite{}));
  // The website address appears as a tooltip below the emblem and name, and pressing the button
  // sends OpenWebsite.
  return tooltip(std::move(product), tooltip_text(WEBSITE, 12), tk::tooltip::Position::Bottom)
      .padding(tk::Padding(4, 8))
      .style(style::tooltip_bubble);
}

tk::Element<Message> sidebar(const App& app) {
  auto top = tk::Column<Message>().spacing(8).push(product_button());
  // The update block sits under the product button only when view_update_block yields one.
  if (auto update = view_update_block(app)) top.add(std::move(*update));
  // The vertical space between the two tab pairs pushes Clients and Settings to the bottom of the
  // 200-wide sidebar.
  return container(tk::Column<Message>()
                       .spacing(24)
                       .height(tk::Length::fill())
                       .push(std::move(top))
                       .push(tab_pair(Tab::Addons, Tab::Mods, app.tab))
                       .push(vertical_space())
                       .push(tab_pair(Tab::Clients, Tab::Settings, app.tab)))
      .width(200)
      .height(tk::Length::fill())
      .padding(tk::Padding(20, 14))
      .style(style::plain_panel);
}

tk::Element<Message> addons_toolbar(const App& app, const OpenClient& open) {
  const auto hinted = [](auto control, const char* hint) { return view_with_tooltip(std::move(control), message_text(hint)); };
  // While a fetch runs, the button reads "refreshing" and has no press message, so a second
  // refresh can't start.
  auto refresh = button(text(message_text(app.fetching ? "window-refreshing" : "window-refresh")))
                     .id(tk::widget::Id("refresh"))
                     .style(style::text_button)
                     .on_press_maybe(app.fetching ? std::nullopt : std::optional<Message>(msg::Refresh{}));
  // Export and import while a client is open and no other export or import is under way.
  const bool transfer_free = is_transfer_idle(app.transfer);
  // Yields the transfer message only while no export or import is running. Otherwise the button
  // gets no message and is inert.
  const auto transfer = [&](TransferMessage m) {
    return transfer_free ? std::optional<Message>(msg::Transfer{std::move(m)}) : std::nullopt;
  };
  auto toolbar = tk::Row<Message>()
                     .spacing(8)
                     .align(tk::Alignment::Center)
                     .push(hinted(std::move(refresh), "window-refresh-hint"))
                     .push(button(text(message_text("window-open-addons"))).style(style::text_button).on_press(Message(msg::OpenFolder{})))
                     .push(hinted(button(text(message_text("window-export"))).style(style::text_button).on_press_maybe(transfer(transfer_msg::Export{})),
                                  "window-export-hint"))
                     .push(hinted(button(text(message_text("window-import"))).style(style::text_button).on_press_maybe(transfer(transfer_msg::Import{})),
                                  "window-import-hint"))
                     .push(horizontal_space());
  // The reading notice appears while the open client has no scan result yet.
  if (!open.scan) toolbar.add(text(message_text("window-reading-addons")).size(13).style(style::muted_text));
  return toolbar;
}

tk::Element<Message> addons_layer(const App& app) {
  auto page = tk::Column<Message>().spacing(14).padding(16).width(tk::Length::fill()).height(tk::Length::fill());
  // The toolbar needs an open client; without one, only the page itself is shown.
  if (const OpenClient* open = open_client_of(app)) page.add(addons_toolbar(app, *open));
  page.add(container(view_addons_page(app)).height(tk::Length::fill()));
  return page;
}

// Lifts a Mods page message into the top-level Message through the Clients wrapper.
Message from_mods(ModsMessage m) { return msg::Clients{clients_msg::Mods{std::move(m)}}; }

// The Mods page of the selected client while its folder is read or being
// read; else the line that asks for a client.
tk::Element<Message> mods_page(const App& app) {
  if (const auto folder = selected_folder(app)) {
    const auto entry = app.clients.clients.find(*folder);
    // A client that isn't in the map, or whose entry is Failed, gets the prompt line instead of
    // the page.
    if (entry != app.clients.clients.end() && !std::holds_alternative<client_entry::Failed>(entry->second)) {
      return view_mods_page(app.clients.mods, *folder, is_selected_game_running(app)).map(from_mods);
    }
  }
  return text(message_text("window-select-for-mods")).style(style::muted_text);
}

// The selected client's mod banners in one column, none when it has none.
std::optional<tk::Element<Message>> mods_banners(const App& app) {
  const auto folder = selected_folder(app);
  if (!folder) return std::nullopt;
  auto banners = tk::Column<Message>().spacing(14).width(tk::Length::fill());
  bool any = false;
  std::size_t position = 0;
  // Each call is handed `position`, and the loop ends at the first call that returns none. Every
  // banner is mapped into the top-level Message.
  while (auto banner = view_mods_banner(app.clients.mods, *folder, is_selected_game_running(app), position)) {
    banners.add(std::move(*banner).map(from_mods));
    any = true;
  }
  // With no banner the result is none, so floating_panels adds no empty frame.
  if (!any) return std::nullopt;
  return tk::Element<Message>(std::move(banners));
}

// The page of another tab, covering the Addons page beneath it.
tk::Element<Message> covering_page(tk::Element<Message> page) {
  // The page scrolls under the id "page-scroll" and is filled with the night style over the Addons
  // layer.
  return container(scrollable(container(std::move(page)).width(tk::Length::fill()).padding(16))
                       .id(tk::widget::Id("page-scroll"))
                       .width(tk::Length::fill())
                       .height(tk::Length::fill())
                       .style(style::scrollable))
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .style(style::night);
}

// Collects the floating panels in a fixed order: recognition, mod banners, patch scan, download
// summary, notice, error toasts. Each one is wrapped in the same framed panel, and an empty vector
// means nothing floats.
std::vector<tk::Element<Message>> floating_panels(const App& app) {
  std::vector<tk::Element<Message>> panels;
  const auto framed = [](tk::Element<Message> content) {
    return tk::Element<Message>(container(std::move(content)).padding(14).width(tk::Length::fill()).style(style::floating_panel));
  };
  if (auto banner = view_recognition_banner(app.recognition)) panels.push_back(framed(std::move(*banner)));
  if (auto banners = mods_banners(app)) panels.push_back(framed(std::move(*banners)));
  if (auto scan = view_patch_banner(app.patches, selected_folder(app))) panels.push_back(framed(std::move(*scan)));
  if (auto summary = view_download_summary(app.download.download, app.config.downloads, app.download.discard_question)) {
    panels.push_back(framed(std::move(*summary)));
  }
  if (app.notice) {
    auto dismiss = button(text(message_text("errors-dismiss"))).style(style::text_button).on_press(Message(msg::DismissNotice{}));
    // The notice text fills the row so the dismiss button stays at the right end.
    panels.push_back(framed(container(row(text(*app.notice).width(tk::Length::fill()), std::move(dismiss))
                                          .spacing(8)
                                          .align(tk::Alignment::Center))
                                .padding(tk::Padding(6, 12))
                                .width(tk::Length::fill())
                                .style(style::badge(style::BADGE_SUCCESS))));
  }
  if (auto toasts = view_error_toasts(app.errors, Message(msg::DismissErrors{}))) panels.push_back(framed(std::move(*toasts)));
  return panels;
}

// Stacks the panels in a scrollable column capped at 760 wide and 487 high. The column is aligned
// to the bottom centre of the page area with 16 padding, so many panels scroll rather than growing
// past the cap.
tk::Element<Message> floating_layer(std::vector<tk::Element<Message>> panels) {
  auto column_of = tk::Column<Message>().spacing(8).width(tk::Length::fill());
  for (auto& p : panels) column_of.add(std::move(p));
  auto scroll = container(scrollable(std::move(column_of))
                              .id(tk::widget::Id("toasts"))
                              .height(tk::Length::shrink())
                              .max_height(487)
                              .style(style::scrollable))
                    .max_width(760)
                    .max_height(487);
  return container(std::move(scroll))
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .padding(16)
      .align_x(tk::Alignment::Center)
      .align_y(tk::Alignment::End);
}

tk::Element<Message> page_area(const App& app) {
  // The Addons layer is always the bottom of the stack, so switching tabs only adds or drops the
  // covering layer on top of it.
  auto layers = tk::Stack<Message>().width(tk::Length::fill()).height(tk::Length::fill()).push(addons_layer(app));
  switch (app.tab) {
    case Tab::Addons:
      break;
    case Tab::Mods:
      layers = std::move(layers).push(covering_page(mods_page(app)));
      break;
    case Tab::Clients:
      layers = std::move(layers).push(covering_page(view_clients_page(app, clients_status_line(app))));
      break;
    case Tab::Settings:
      layers = std::move(layers).push(covering_page(view_settings_page(app)));
      break;
  }
  auto panels = floating_panels(app);
  // The panels go on last so they float above whichever page is shown.
  if (!panels.empty()) layers = std::move(layers).push(floating_layer(std::move(panels)));
  return layers;
}

// The dialog over the whole window, with what a click on its backdrop sends.
std::optional<DialogLayer> modal_dialog(const App& app, bool first_only) {
  // Order of priority: the shared dialog layer first, and with first_only nothing else. After it
  // come the setup form, the recognition details, the transfer dialog, and, on the Addons tab
  // only, the Addons dialog. Each comes with its dismiss message; the setup form's backdrop, for
  // example, sends Setup Cancel.
  if (auto layer = view_dialog_layer(app)) return layer;
  // first_run passes true because it already shows the setup form in the page, and the app.setup
  // case below would otherwise add a second copy.
  if (first_only) return std::nullopt;
  if (app.setup) return DialogLayer{view_setup_form(*app.setup), Message(msg::Setup{setup_msg::Cancel{}})};
  if (app.recognition.details_open) {
    return DialogLayer{view_recognition_dialog(app.recognition, app.catalog.sources),
                       Message(msg::Recognize{recognize_msg::CloseDetails{}})};
  }
  // The transfer dialog is told whether the selected game is running, and its backdrop sends
  // CancelImport.
  if (auto transfer = view_transfer_dialog(app.transfer, is_selected_game_running(app))) {
    return DialogLayer{std::move(*transfer).map([](TransferMessage m) { return Message(msg::Transfer{std::move(m)}); }),
                       Message(msg::Transfer{transfer_msg::CancelImport{}})};
  }
  // The Addons page's own dialog shows only over that page.
  if (app.tab == Tab::Addons) {
    if (auto addons = view_addons_dialog(app)) {
      return DialogLayer{std::move(*addons), Message(msg::Addons{addons_msg::Dismiss{}})};
    }
  }
  return std::nullopt;
}

tk::Element<Message> modal_layer(DialogLayer layer) {
  // The dialog gets the knob frame and sits centred on the backdrop. A press on the surrounding
  // mouse area sends the layer's dismiss message.
  auto dialog = opaque(view_knob_frame(std::move(layer.dialog)));
  return mouse_area(container(std::move(dialog)).center(tk::Length::fill()).style(style::backdrop))
      .on_press(std::move(layer.dismiss));
}

tk::Element<Message> normal_window(const App& app) {
  // The header, a 1-wide rule and the page area run down the right side of the sidebar.
  auto main = column(view_header(app), horizontal_rule(1).style(style::rule), page_area(app)).width(tk::Length::fill());
  auto window = tk::Stack<Message>()
                    .width(tk::Length::fill())
                    .height(tk::Length::fill())
                    .push(container(row(sidebar(app), vertical_rule(1).style(style::rule), std::move(main)))
                              .width(tk::Length::fill())
                              .height(tk::Length::fill())
                              .style(style::night));
  // Only one modal is shown, the first that modal_dialog finds to apply.
  if (auto dialog = modal_dialog(app, false)) window = std::move(window).push(modal_layer(std::move(*dialog)));
  return window;
}

tk::Element<Message> first_run(const App& app) {
  auto content = tk::Column<Message>().spacing(14).padding(20).width(tk::Length::fill()).height(tk::Length::fill());
  // A download summary, when there is one, sits above the form.
  if (auto summary = view_download_summary(app.download.download, app.config.downloads, app.download.discard_question)) content.add(std::move(*summary));
  // This line dereferences app.setup unchecked; view calls first_run only when app.setup is set.
  content.add(container(view_knob_frame(view_setup_form(*app.setup))).center(tk::Length::fill()));
  auto window = tk::Stack<Message>()
                    .width(tk::Length::fill())
                    .height(tk::Length::fill())
                    .push(container(std::move(content)).width(tk::Length::fill()).height(tk::Length::fill()).style(style::night));
  if (auto dialog = modal_dialog(app, true)) window = std::move(window).push(modal_layer(std::move(*dialog)));
  return window;
}

}  // namespace

// Same fall-through as tab_id: Settings and any other value get the Settings label.
std::string tab_label(Tab tab) {
  switch (tab) {
    case Tab::Addons:
      return message_text("sidebar-addons");
    case Tab::Mods:
      return message_text("sidebar-mods");
    case Tab::Clients:
      return message_text("sidebar-clients");
    case Tab::Settings:
      break;
  }
  return message_text("sidebar-settings");
}

std::pair<tk::Element<Message>, tk::Element<Message>> view_tab_buttons(Tab first, Tab second, Tab current) {
  return {tab_button(first, current), tab_button(second, current)};
}

tk::Element<Message> view(const App& app) {
  // Recovery wins over everything. The first-run screen needs both no configured installations and
  // an open setup form; with installations present, the form appears as a modal in the normal
  // window instead.
  if (app.recovery) return view_recovery_screen(app);
  if (app.config.installations.empty() && app.setup) return first_run(app);
  return normal_window(app);
}

}  // namespace tarnwick
