/*
 * Builds the download dialog's list widgets: one check box per offered language labelled with the
 * bytes its files take, the check report of patches and mods, and a sentence naming unexpected
 * files. Long lists stop at SHOWN entries and add a localized count of the rest. Each widget emits
 * DownloadMessage, so a toggled box reaches the dialog's handler as ToggleLanguage.
 */
#include "src/download/lists_view.h"

#include "core/torrent/layout.h"
#include "src/errors.h"

#include "src/i18n.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"

namespace tarnwick {

using namespace toolkit::widget;

namespace {
// Shared cut for report lines and unexpected names: 11 report lines show 8 and an and-more note
// with count 3.
constexpr std::size_t SHOWN = 8;
}  // namespace

std::uint64_t locale_download_size(const TorrentListing* listing, core::Locale locale) {
  if (!listing) return 0;
  std::uint64_t size = 0;
  for (std::size_t index : core::list_locale_files(listing->files, locale)) {
    // Indices beyond the listing are skipped instead of read, and padding files add nothing to the
    // sum.
    if (index < listing->files.size() && !listing->files[index].padding) size += listing->files[index].length;
  }
  return size;
}

DownloadElement download_language_choice(std::span<const core::Locale> offered, const TorrentListing* listing,
                                         const std::set<core::Locale>& chosen) {
  auto boxes = toolkit::Column<DownloadMessage>().spacing(4);
  for (core::Locale locale : offered) {
    const std::string label = message_text_with(
        "download-language-choice",
        {{"language", std::string(core::locale_code(locale))}, {"size", format_size(locale_download_size(listing, locale))}});
    boxes.add(checkbox(label, chosen.contains(locale))
                  .on_toggle([locale](bool on) { return DownloadMessage(download_msg::ToggleLanguage{on, locale}); })
                  .text_size(14)
                  .style(style::checkbox));
  }
  return row(text(message_text("download-label-languages")).size(14).width(100).style(style::muted_text),
             DownloadElement(std::move(boxes)))
      .spacing(12)
      .align(toolkit::Alignment::Start);
}

// A std::set iterates in ascending order, so copying its range is enough to sort.
std::vector<core::Locale> sorted_locales(const std::set<core::Locale>& locales) { return {locales.begin(), locales.end()}; }

DownloadElement download_report_lines(std::span<const std::string> lines) {
  auto list = toolkit::Column<DownloadMessage>().spacing(2);
  for (std::size_t i = 0; i < lines.size() && i < SHOWN; ++i) list.add(text(lines[i]).size(13));
  if (lines.size() > SHOWN) {
    list.add(download_note_text(message_text_with("download-and-more", {{"count", static_cast<double>(lines.size() - SHOWN)}})));
  }
  return list;
}

std::optional<DownloadElement> download_report_view(const std::optional<std::vector<std::string>>& report) {
  if (!report) return std::nullopt;
  // An empty report and an absent one differ: empty means the check found nothing, while absent
  // yields no element at all.
  if (report->empty()) return DownloadElement(text(message_text("download-patches-and-mods-fine")).size(13));
  return download_report_lines(*report);
}

std::optional<std::string> download_unexpected_sentence(std::span<const std::string> names) {
  if (names.empty()) return std::nullopt;
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < SHOWN; ++i) {
    if (i > 0) list += ", ";
    list += names[i];
  }
  if (names.size() > SHOWN) {
    // Names past the eighth are counted, not listed: 10 names give eight names, a comma and the
    // note with count 2.
    list += ", " + message_text_with("download-and-more-ellipsis", {{"count", static_cast<double>(names.size() - SHOWN)}});
  }
  return message_text_with("download-unexpected", {{"list", list}});
}

std::optional<DownloadElement> download_unexpected_text(std::span<const std::string> names) {
  auto sentence = download_unexpected_sentence(names);
  if (!sentence) return std::nullopt;
  return download_note_text(std::move(*sentence));
}

DownloadElement download_note_text(std::string line) { return text(std::move(line)).size(13).style(style::muted_text); }

DownloadElement download_tooltip_button(DownloadElement button, std::string tip) {
  return view_with_tooltip(std::move(button), std::move(tip));
}

}  // namespace tarnwick
