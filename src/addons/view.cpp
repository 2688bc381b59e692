/*
 * Builds the Addons page and its dialog from an `AddonsPageView`, which `addons_page_view` fills
 * from the app: the page state, the catalog, the open client's identity and scan, the fetching
 * flag and whether the selected game runs. `view_addons_content` derives the installed groups,
 * list items, search terms, leftovers and status counts on each call. It shows under the toolbar
 * either a notice, the leftover panel, an empty-list notice or the card list. `view_addons_dialog`
 * picks at most one modal, and the two `App` overloads wrap each `AddonsMessage` in `msg::Addons`.
 */
#include "src/addons/view.h"

#include "core/addons/installed.h"
#include "src/addons/card_view.h"
#include "src/addons/confirm_view.h"
#include "src/addons/external_view.h"
#include "src/addons/filters.h"
#include "src/addons/list_model.h"
#include "src/i18n.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<AddonsMessage>;

// Each control sends the message that `addons_update` turns into a filter change and a scroll to
// the top. The status labels read `counts` and the origin labels read the catalog's sources.
El toolbar(const AddonsPageView& in, const StatusCounts& counts, std::vector<OriginFilter> origins) {
  const AddonsPage& page = in.page;
  auto search = text_input(message_text("addons-search-placeholder"), page.search)
                    .id(Id(ADDONS_SEARCH_ID))
                    .padding(10)
                    .width(tk::Length::fill())
                    .style(style::text_input)
                    .on_input([](std::string t) -> AddonsMessage { return addons_msg::Search{std::move(t)}; });
  std::vector<StatusFilter> statuses(STATUS_FILTERS.begin(), STATUS_FILTERS.end());
  auto status = pick_list(std::move(statuses), std::optional(page.status))
                    .label([&counts](StatusFilter s) { return addon_status_label(s, counts); })
                    .on_select([](StatusFilter s) -> AddonsMessage { return addons_msg::StatusPicked{s}; })
                    .id(Id("addons-status"))
                    .max_width(220)
                    .padding(10)
                    .style(style::pick_list)
                    .menu_style(style::menu);
  auto origin = pick_list(std::move(origins), std::optional(page.origin))
                    .label([&in](const OriginFilter& o) { return origin_label(o, in.catalog.sources); })
                    .on_select([](OriginFilter o) -> AddonsMessage { return addons_msg::OriginPicked{std::move(o)}; })
                    .id(Id("addons-origin"))
                    .max_width(220)
                    .padding(10)
                    .style(style::pick_list)
                    .menu_style(style::menu);
  auto order = pick_list(std::vector<SortOrder>{SortOrder::Name, SortOrder::Updated}, std::optional(page.order))
                   .label([](SortOrder o) { return order_label(o); })
                   .on_select([](SortOrder o) -> AddonsMessage { return addons_msg::OrderPicked{o}; })
                   .id(Id("addons-order"))
                   .max_width(180)
                   .padding(10)
                   .style(style::pick_list)
                   .menu_style(style::menu);
  return row(std::move(search), std::move(status), std::move(origin), std::move(order))
      .spacing(8)
      .align(tk::Alignment::Center);
}

// The list's scrollable around `content`, its right padding keeping the cards off the scrollbar.
El list_scroll(tk::Column<AddonsMessage> content) {
  return scrollable(std::move(content).spacing(8).padding(tk::Padding(0, 14, 0, 0)).width(tk::Length::fill()))
      .id(Id(ADDONS_LIST_ID))
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .scrollbar_width(10)
      .scroller_width(10)
      .scrollbar_margin(0)
      .style(style::scrollable);
}

// The prompt appears only under the manual-install origin filter. Its button works only with both
// a client identity and a scan.
std::optional<El> prompt_of(const AddonsPageView& in) {
  return view_external_prompt(in.page.origin, in.identity && in.scan);
}

// The prompt scrolls with the cards because both sit in one column inside `list_scroll`.
El card_list(const AddonsPageView& in, std::span<const core::InstalledAddon> installed,
             std::span<const AddonListItem> visible) {
  auto content = tk::Column<AddonsMessage>();
  if (auto prompt = prompt_of(in)) content.add(std::move(*prompt));
  auto cards = tk::Column<AddonsMessage>().spacing(8).width(tk::Length::fill());
  // The same condition that enables the prompt's button lets the cards offer their actions.
  const bool can_act = in.identity && in.scan;
  for (const auto& item : visible) {
    cards.add(view_addon_card(in.page, installed, item, in.catalog, in.scan, can_act, in.game_running));
  }
  content.add(std::move(cards));
  return list_scroll(std::move(content));
}

// The notice of an empty list, first rule that applies.
El empty_list(const AddonsPageView& in, bool filtered) {
  const StatusFilter status = in.page.status;
  const auto notice = [&]() -> El {
    // Dereferencing `scan` is sound here: Attention with no scan returns earlier in
    // `view_addons_content`. While `archives` on the scan tests false, a pending text is shown
    // instead of claiming nothing needs attention.
    if (status == StatusFilter::Attention && !in.scan->archives) {
      return view_centered_notice(message_text("addons-attention-pending"));
    }
    // With a search or origin filter active, the notice offers to clear the filters instead of
    // judging by status.
    if (filtered) {
      return view_centered_notice(message_text("addons-no-match"),
                                  NoticeAction{message_text("addons-clear-filters"), addons_msg::ClearFilters{}});
    }
    switch (status) {
      case StatusFilter::All:
        // With All and no filter, an empty list means either the catalog is still loading or it
        // came back empty, and in the latter case the notice offers a reload.
        if (in.fetching) return view_centered_notice(message_text("addons-fetching"));
        return view_centered_notice(message_text("addons-none-listed"),
                                    NoticeAction{message_text("addons-try-again"), addons_msg::RetryCatalog{}});
      case StatusFilter::Installed:
        return view_centered_notice(message_text("addons-none-installed"));
      case StatusFilter::Updatable:
        return view_centered_notice(message_text("addons-all-up-to-date"));
      case StatusFilter::NotInstalled:
        return view_centered_notice(message_text("addons-all-installed"));
      case StatusFilter::Attention:
      // Leftover never reaches this switch, because `view_addons_content` shows the leftover panel
      // before calling here, so only Attention falls through to the final notice.
      case StatusFilter::Leftover:
        break;
    }
    return view_centered_notice(message_text("addons-all-load"));
  };
  auto content = tk::Column<AddonsMessage>().spacing(8).width(tk::Length::fill()).height(tk::Length::fill());
  if (auto prompt = prompt_of(in)) content.add(std::move(*prompt));
  content.add(notice());
  return content;
}

// A Delete button of the leftover panel, inside the game guard.
El delete_button(const AddonsPageView& in, std::string label, tk::button::StyleFn look, AddonsMessage ask) {
  // Disabled while any action runs, which matches `addons_update` ignoring `Ask` then, and while
  // the game runs.
  const bool enabled = !in.page.running_action && !in.game_running;
  return view_game_guarded(in.game_running,
                           button(text(std::move(label)))
                               .padding(control_padding())
                               .style(std::move(look))
                               .on_press_maybe(enabled ? std::optional(std::move(ask)) : std::nullopt));
}

El leftover_panel(const AddonsPageView& in, const std::vector<LeftoverAddon>& leftovers, bool filtered) {
  // `scan` is non-null here because Leftover without a scan returns earlier.
  if (leftovers.empty()) {
    if (!in.scan->archives) return view_centered_notice(message_text("addons-leftover-pending"));
    if (filtered) {
      return view_centered_notice(message_text("addons-leftover-no-match"),
                                  NoticeAction{message_text("addons-clear-filters"), addons_msg::ClearFilters{}});
    }
    return view_centered_notice(message_text("addons-no-leftover"));
  }
  std::vector<std::filesystem::path> every_file;
  auto panels = tk::Column<AddonsMessage>().spacing(8).width(tk::Length::fill());
  for (const auto& leftover : leftovers) {
    // Each row asks to Clean that leftover's own files. All files are also gathered for the
    // header's Delete all, which asks one Clean under a shared title.
    const auto& files = *leftover.files;
    every_file.insert(every_file.end(), files.begin(), files.end());
    panels.add(container(row(text(leftover.name).width(tk::Length::fill()),
                             text(message_text_with("addons-files", {{"count", double(files.size())}}))
                                 .size(13)
                                 .style(style::muted_text),
                             delete_button(in, message_text("addons-delete"), style::text_button,
                                           addons_msg::Ask{addon_action::Clean{leftover.name, files}}))
                             .spacing(12)
                             .align(tk::Alignment::Center))
                   .padding(tk::Padding(6, 14))
                   .width(tk::Length::fill())
                   .style(style::panel));
  }
  auto header = row(column(view_title(message_text("addons-leftover-title"), 17),
                           text(message_text("addons-leftover-about")).size(13).style(style::muted_text))
                        .spacing(2),
                    horizontal_space(),
                    delete_button(in, message_text("addons-delete-all"), style::red_button,
                                  addons_msg::Ask{addon_action::Clean{message_text("addons-leftover-all"),
                                                                      std::move(every_file)}}))
                    .align(tk::Alignment::Center);
  return list_scroll(tk::Column<AddonsMessage>().push(std::move(header)).push(std::move(panels)));
}

}  // namespace

// `identity` and `scan` stay null without an open client, and `scan` also stays null until that
// client's scan exists.
AddonsPageView addons_page_view(const App& app) {
  AddonsPageView in{app.addons, app.catalog};
  if (const OpenClient* open = open_client_of(app)) {
    in.identity = &open->identity;
    if (open->scan) in.scan = &open->scan->scan;
  }
  in.fetching = app.fetching;
  in.game_running = is_selected_game_running(app);
  return in;
}

tk::Element<AddonsMessage> view_addons_content(const AddonsPageView& in) {
  const AddonsPage& page = in.page;
  std::vector<core::InstalledAddon> installed;
  // Without a scan, the list is built with no installed addons.
  if (in.scan) installed = core::group_installed_folders(*in.scan);
  const auto items = build_addon_list(in.catalog, installed);
  const auto terms = search_terms(page.search);
  const auto leftovers = leftover_addons(in.scan, terms);
  const auto counts = count_statuses(items, in.scan, page.origin, terms, leftovers.size());
  // Whether filters are active depends only on the search terms and origin, never on the status
  // choice.
  const bool filtered = filters_active(terms, page.origin);

  El content = [&]() -> El {
    // These statuses cannot be judged without a scan. The notice says whether the scan is being
    // read or no client is selected.
    const bool needs_scan = page.status == StatusFilter::Installed || page.status == StatusFilter::Attention ||
                            page.status == StatusFilter::Leftover;
    if (needs_scan && !in.scan) {
      return view_centered_notice(message_text(in.identity ? "addons-reading" : "addons-select-client"));
    }
    if (page.status == StatusFilter::Leftover) return leftover_panel(in, leftovers, filtered);
    const auto visible = visible_items(items, {page.status, page.origin, page.order}, terms, in.scan);
    if (visible.empty()) return empty_list(in, filtered);
    return card_list(in, installed, visible);
  }();
  return column(toolbar(in, counts, origin_options(in.catalog)),
                container(std::move(content)).width(tk::Length::fill()).height(tk::Length::fill()))
      .spacing(12)
      .width(tk::Length::fill())
      .height(tk::Length::fill());
}

tk::Element<Message> view_addons_page(const App& app) {
  return view_addons_content(addons_page_view(app)).map([](AddonsMessage m) { return Message(msg::Addons{std::move(m)}); });
}

std::optional<tk::Element<AddonsMessage>> view_addons_dialog(const AddonsPageView& in) {
  const AddonsPage& page = in.page;
  // A pending action wins over every other dialog. Without an identity nothing is shown at all,
  // even if a replace question or the external dialog is open.
  if (page.pending_action) {
    if (!in.identity) return std::nullopt;
    return view_addon_confirmation(*page.pending_action, in.identity->folder, in.game_running);
  }
  // A waiting replace question hides the external dialog until it is answered.
  if (!page.pending_replace && page.external) return view_external_install(*page.external, in.scan, in.catalog.sources);
  if (page.pending_replace) return view_install_conflict(*page.pending_replace);
  return std::nullopt;
}

std::optional<tk::Element<Message>> view_addons_dialog(const App& app) {
  auto dialog = view_addons_dialog(addons_page_view(app));
  if (!dialog) return std::nullopt;
  return std::move(*dialog).map([](AddonsMessage m) { return Message(msg::Addons{std::move(m)}); });
}

tk::Element<AddonsMessage> view_centered_notice(std::string notice, std::optional<NoticeAction> action) {
  auto line = tk::Row<AddonsMessage>().spacing(12).align(tk::Alignment::Center).push(text(std::move(notice)).style(style::muted_text));
  // The optional button sends its message when pressed, such as ClearFilters or RetryCatalog.
  if (action) {
    line.add(button(text(std::move(action->label)))
                 .padding(control_padding())
                 .style(style::grey_button)
                 .on_press(std::move(action->message)));
  }
  return container(std::move(line)).center(tk::Length::fill());
}

tk::Element<AddonsMessage> view_game_guarded(bool game_running, tk::Element<AddonsMessage> control) {
  // The tooltip is added only while the game runs; otherwise the control is returned unchanged.
  if (!game_running) return control;
  return view_with_tooltip(std::move(control), message_text("game-keeps-settings"));
}

std::optional<tk::Element<AddonsMessage>> view_external_prompt(const OriginFilter& origin, bool enabled) {
  // Any origin other than the manual-install filter gives no prompt.
  if (!std::holds_alternative<core::InstalledManually>(origin)) return std::nullopt;
  auto install = button(text(message_text("addons-external-install")))
                     .id(Id("addons-external-install"))
                     .padding(control_padding())
                     .style(style::grey_button)
                     .on_press_maybe(enabled ? std::optional<AddonsMessage>(addons_msg::OpenExternal{}) : std::nullopt);
  return El(container(row(text(message_text("addons-external-prompt")).width(tk::Length::fill()), std::move(install))
                          .spacing(8)
                          .align(tk::Alignment::Center))
                .padding(tk::Padding(8, 14))
                .width(tk::Length::fill())
                .style(style::panel));
}

}  // namespace tarnwick
