/*
 * Builds the languages page of a client download. It shows a row for each installed locale with a
 * delete button, and a row for each locale the torrent offers but the client lacks, with its size
 * and a download button. When a locale has been asked for deletion, a confirmation panel follows.
 * A button carries a message only when its action may run now: never while a delete is under way,
 * and never to delete the locale the game plays. A disabled button gets a tooltip saying why,
 * where there is one. Pressing delete sends AskDeleteLanguage; the panel then offers
 * DeleteLanguage or KeepLanguage.
 */
#include "src/download/languages_view.h"

#include <algorithm>

#include "core/torrent/layout.h"
#include "src/download/lists_view.h"
#include "src/download/view.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/views/styles.h"

namespace tarnwick {

using namespace toolkit::widget;

namespace {

// A row's small button: disabled without a message, and with a tooltip when one is given.
DownloadElement row_button(const char* label, std::string id, toolkit::button::StyleFn look,
                           std::optional<DownloadMessage> press, std::optional<std::string> tip) {
  // The label is a message id, translated here; the tooltip wraps the finished button.
  DownloadElement element = button(text(message_text(label)).size(13))
                                .id(Id(std::move(id)))
                                .padding(toolkit::Padding(4, 12))
                                .style(std::move(look))
                                .on_press_maybe(std::move(press));
  if (tip) return download_tooltip_button(std::move(element), std::move(*tip));
  return element;
}

// Larger than row buttons, and never with a tooltip.
DownloadElement panel_button(const char* label, std::string id, toolkit::button::StyleFn look,
                             std::optional<DownloadMessage> press) {
  return button(text(message_text(label)))
      .id(Id(std::move(id)))
      .padding(toolkit::Padding(5, 10))
      .style(std::move(look))
      .on_press_maybe(std::move(press));
}

DownloadElement gold_label(const char* id) { return text(message_text(id)).size(14).style(style::gold_text); }

}  // namespace

DownloadElement download_language_row(core::Locale locale, std::string note, DownloadElement button) {
  // The locale code has a fixed width of 70, so notes line up across rows; the note fills the rest
  // and pushes the button to the right edge.
  return row(text(std::string(core::locale_code(locale))).size(14).width(70),
             text(std::move(note)).size(13).style(style::muted_text).width(toolkit::Length::fill()), std::move(button))
      .spacing(12)
      .align(toolkit::Alignment::Center);
}

DownloadElement download_languages_view(const ClientDownload& record, const TorrentListing* listing,
                                        const phase::Languages& languages, bool game_runs) {
  const bool deleting = languages.deleting;
  const std::string close_first = message_text("download-close-the-game-first");

  auto installed = toolkit::Column<DownloadMessage>().spacing(6);
  for (core::Locale locale : languages.locales) {
    const bool played = languages.played == locale;
    std::optional<std::string> tip;
    std::optional<DownloadMessage> press;
    // The played locale is checked first, so its button stays disabled with the played tip even
    // while the game runs or a delete is under way.
    if (played) {
      tip = message_text("download-played-tip");
    } else if (game_runs) {
      tip = close_first;
    } else if (!deleting) {
      press = DownloadMessage(download_msg::AskDeleteLanguage{locale});
    }
    // Ids such as "delete-" plus the locale code stay distinct per locale, and only the played row
    // gets a note.
    installed.add(download_language_row(
        locale, played ? message_text("download-game-plays") : std::string(),
        row_button("download-delete", fmt::format("delete-{}", core::locale_code(locale)), style::red_button,
                   std::move(press), std::move(tip))));
  }

  std::optional<DownloadElement> offered_part;
  // Without a listing nothing can be offered, so the page asks for the torrent to be set.
  if (!listing) {
    offered_part = download_note_text(message_text("download-set-torrent"));
  } else {
    std::vector<core::Locale> offered;
    // Offered means the torrent's locales minus the installed ones, sorted so the order does not
    // follow the listing's file order.
    for (core::Locale locale : core::list_torrent_locales(listing->files)) {
      if (std::ranges::find(languages.locales, locale) == languages.locales.end()) offered.push_back(locale);
    }
    std::ranges::sort(offered);
    if (offered.empty()) {
      offered_part = download_note_text(message_text("download-no-other-language"));
    } else {
      auto rows = toolkit::Column<DownloadMessage>().spacing(6);
      for (core::Locale locale : offered) {
        std::optional<DownloadMessage> press;
        // Downloads are blocked while the game runs or a delete is under way, but only a running
        // game gives the tooltip.
        if (!game_runs && !deleting) press = DownloadMessage(download_msg::DownloadLanguage{locale});
        rows.add(download_language_row(
            locale, format_size(locale_download_size(listing, locale)),
            row_button("download-download", fmt::format("download-{}", core::locale_code(locale)), style::blue_button,
                       std::move(press), game_runs ? std::optional<std::string>(close_first) : std::nullopt)));
      }
      offered_part = DownloadElement(std::move(rows));
    }
  }

  auto page = toolkit::Column<DownloadMessage>()
                  .spacing(10)
                  .push(gold_label("download-in-client"))
                  .push(std::move(installed))
                  .push(gold_label("download-to-download"))
                  .push(std::move(*offered_part));
  if (languages.asked) {
    // The question says whether the language could be downloaded again, which needs a listing.
    const std::string again = message_text(listing ? "download-again-yes" : "download-again-no");
    const std::string question = message_text_with(
        "download-delete-language",
        {{"language", std::string(core::locale_code(*languages.asked))}, {"name", client_download_name(record)}, {"again", again}});
    std::optional<DownloadMessage> keep;
    std::optional<DownloadMessage> remove;
    // Cancel stays enabled while the game runs, so the question can still be withdrawn. While a
    // delete is under way both buttons are disabled.
    if (!deleting) keep = DownloadMessage(download_msg::KeepLanguage{});
    if (!deleting && !game_runs) remove = DownloadMessage(download_msg::DeleteLanguage{});
    auto buttons = row(horizontal_space(), panel_button("download-cancel", "keep-language", style::text_button, std::move(keep)),
                       panel_button("download-delete", "delete-language", style::red_button, std::move(remove)))
                       .spacing(8)
                       .align(toolkit::Alignment::Center);
    page.add(container(column(text(question).size(14), std::move(buttons)).spacing(6))
                 .padding(toolkit::Padding(6, 12))
                 .width(toolkit::Length::fill())
                 .style(style::badge(style::BADGE_DANGER)));
  }
  return page;
}

}  // namespace tarnwick
