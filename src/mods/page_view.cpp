/*
 * Builds the Mods page for one client as a column. At the top is a warning notice about
 * unrecognised archives. Below it is the body: a header when the list is empty, the cards that
 * pass shows_card, and a servers warning. Set-aside buttons get a tooltip instead of a press
 * message while the game runs or a mod job is running. The set-aside question appears inside the
 * notice only when the pending question belongs to this client.
 */
#include "src/mods/page_view.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "src/i18n.h"
#include "src/mods/card_view.h"
#include "src/mods/names.h"
#include "src/mods/texts.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<ModsMessage>;

constexpr float DATA_BUTTON_SIDE = 25.875f;

std::optional<El> header(const ModsPage& page) {
  // The header shows only when no mods are listed at all. It gives the fetch error when there is
  // one, or else the "none listed" text.
  if (!page.list.mods.empty()) return std::nullopt;
  const std::string line = page.fetch_error
                               ? message_text_with("mods-could-not-fetch", {{"error", *page.fetch_error}})
                               : message_text("mods-none-listed");
  return El(text(line).size(13).style(style::muted_text));
}

El set_aside_button(const ModsPage& page, bool game_running) {
  auto set_aside = button(text(message_text("mods-set-aside")).size(13))
                       .padding(tk::Padding(4, 12))
                       .style(style::grey_button);
  // The running game is checked before the running job, so its tooltip wins. In both cases no
  // press message is attached.
  if (game_running) return view_with_tooltip(std::move(set_aside), message_text("mods-close-the-game"));
  if (page.job) return view_with_tooltip(std::move(set_aside), view_mod_wait(*page.job));
  return std::move(set_aside).on_press(ModsMessage(mods_msg::AskSetAside{}));
}

El set_aside_question(const ModsPage& page, bool game_running, std::size_t count) {
  std::optional<ModsMessage> confirm;
  // While the game runs or a job runs, `confirm` stays empty and on_press_maybe attaches nothing
  // to the confirm button. Cancel always keeps its press.
  if (!game_running && !page.job) confirm = mods_msg::ConfirmSetAside{};
  return column(text(message_text_with("mods-set-aside-question", {{"count", static_cast<double>(count)}})).size(13),
                row(horizontal_space(),
                    button(text(message_text("mods-cancel")))
                        .padding(control_padding())
                        .style(style::text_button)
                        .on_press(ModsMessage(mods_msg::CancelSetAside{})),
                    button(text(message_text("mods-set-aside")))
                        .padding(control_padding())
                        .style(style::blue_button)
                        .on_press_maybe(std::move(confirm)))
                    .spacing(8)
                    .align(tk::Alignment::Center))
      .spacing(6);
}

std::optional<El> unrecognised_notice(const ModsPage& page, const std::filesystem::path& client, bool game_running) {
  const auto archives = find_unrecognised_archives(page, client);
  // No notice is built when the lookup fails or finds no unrecognised archives.
  if (!archives || archives->empty()) return std::nullopt;
  std::vector<std::string> shown;
  // Each archive's group of names becomes one tooltip line. For example, {"a","b"} gives "a", the
  // "mods-list-and" text, then "b".
  for (const auto& names : *archives) shown.push_back(join_names_and(names));
  const auto count = archives->size();
  auto line = view_with_tooltip(
      text(message_text_with("mods-unrecognised", {{"count", static_cast<double>(count)}})).size(13),
      fmt::format("{}", fmt::join(shown, "\n")));
  auto open_data = view_icon_button<ModsMessage>("open-data", Icon::Folder, DATA_BUTTON_SIDE, style::grey_button,
                                                 message_text("mods-open-data"), ModsMessage(mods_msg::OpenData{}));
  auto notice = tk::Column<ModsMessage>().spacing(8).push(
      row(container(std::move(line)).width(tk::Length::fill()), std::move(open_data), set_aside_button(page, game_running))
          .spacing(8)
          .align(tk::Alignment::Center));
  // The question is tied to a client folder. A question raised for another client is not shown
  // under this one.
  if (page.set_aside_question && compare_folders(*page.set_aside_question, client) == 0) {
    notice.add(set_aside_question(page, game_running, count));
  }
  return El(container(std::move(notice))
                .padding(tk::Padding(6, 12))
                .width(tk::Length::fill())
                .style(style::badge(style::BADGE_WARNING)));
}

bool shows_card(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod) {
  // A mod with a known status is always shown. Otherwise, if availability is known for this
  // client, mods listed there as unavailable are hidden. With no availability data, only mods that
  // have neither requirements nor exclusions are shown.
  if (look_up_status(page.statuses, client, mod.id)) return true;
  if (const auto found = page.unavailable.find(client); found != page.unavailable.end()) {
    return !found->second.contains(mod.id);
  }
  return mod.requires_.empty() && mod.excludes.empty();
}

}  // namespace

El view_mods_page(const ModsPage& page, const std::filesystem::path& client, bool game_running) {
  auto cards = tk::Column<ModsMessage>().spacing(14).width(tk::Length::fill());
  // `any_card` keeps an empty card column out of the body.
  bool any_card = false;
  for (const auto& mod : page.list.mods) {
    if (!shows_card(page, client, mod)) continue;
    cards.add(view_mod_card(page, client, mod, game_running));
    any_card = true;
  }
  auto body = tk::Column<ModsMessage>().spacing(8).width(tk::Length::fill());
  if (auto top = header(page)) body.add(std::move(*top));
  if (any_card) body.add(std::move(cards));
  body.add(text(message_text("mods-servers-may-forbid")).size(12).style(style::muted_text));
  auto page_column = tk::Column<ModsMessage>().spacing(24).width(tk::Length::fill());
  // The notice, when present, sits above the body, separated by the wider spacing of the outer
  // column.
  if (auto notice = unrecognised_notice(page, client, game_running)) page_column.add(std::move(*notice));
  page_column.add(std::move(body));
  return page_column;
}

}  // namespace tarnwick
