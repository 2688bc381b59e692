/*
 * Builds the dialog bodies for an offered client and for a finished check. offer_selection turns
 * the Ready phase's locales and choice into the torrent file indices to fetch with their byte
 * total and file count; the Download button and the offer view each compute it from the same
 * record and phase, so both show the same size. The checked, intact and damaged views read the
 * record's report and a FileCheck, cutting long file lists at SHOWN_FILES with a count of the
 * rest.
 */
#include "src/download/offer_view.h"

#include "core/torrent/layout.h"
#include "src/download/lists_view.h"
#include "src/download/view.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/views/styles.h"

namespace tarnwick {

using namespace toolkit::widget;

namespace {

constexpr std::size_t SHOWN_FILES = 8;

double number(std::uint64_t n) { return static_cast<double>(n); }

}  // namespace

OfferSelection offer_selection(const ClientDownload& record, const phase::Ready& ready) {
  OfferSelection selection;
  // Enabled is decided before the listing is looked at, so a record without a listing still gets a
  // button state, with zero files and bytes.
  selection.enabled = ready.locales.size() < 2 || !ready.chosen.empty();
  if (!record.found || !record.found->listing) return selection;
  const auto& files = record.found->listing->files;
  // Example: a torrent offering deDE and enUS with nothing chosen takes list_common_files and
  // stays disabled; with enUS chosen it takes that locale's files.
  if (ready.locales.size() < 2) {
    selection.files = core::list_files_for_locales(files, {});
  } else if (ready.chosen.empty()) {
    selection.files = core::list_common_files(files);
  } else {
    selection.files = core::list_files_for_locales(files, ready.chosen);
  }
  for (std::size_t index : selection.files) {
    // Out-of-range indices and padding files stay in files but count toward neither total nor
    // count.
    if (index >= files.size() || files[index].padding) continue;
    selection.total += files[index].length;
    ++selection.count;
  }
  return selection;
}

DownloadElement download_offer_button(const ClientDownload& record, const phase::Ready& ready) {
  const OfferSelection selection = offer_selection(record, ready);
  std::optional<DownloadMessage> press;
  if (selection.enabled) press = DownloadMessage(download_msg::StartDownload{});
  return button(text(message_text_with("download-button", {{"size", format_size(selection.total)}})))
      .id(Id("download-button"))
      .padding(toolkit::Padding(5, 10))
      .style(style::blue_button)
      .on_press_maybe(std::move(press));
}

DownloadElement download_offer_view(const ClientDownload& record, const phase::Ready& ready) {
  const OfferSelection selection = offer_selection(record, ready);
  const TorrentListing* listing = record.found ? record.found->listing.get() : nullptr;
  std::string folder;
  // The folder is derived from the found folder and the listing's file paths; without a listing
  // the row shows an empty value.
  if (record.found && listing) folder = core::client_folder_for_torrent(record.found->folder, listing->files).string();
  std::optional<DownloadElement> languages;
  // The language check boxes appear only when the torrent offers at least two locales, the same
  // threshold offer_selection uses.
  if (ready.locales.size() >= 2) languages = download_language_choice(ready.locales, listing, ready.chosen);
  return download_info_column(
             {DownloadElement(text(message_text("download-supported"))),
              download_info_row(message_text("download-label-version"), format_four_part_version(ready.offer.version)),
              std::move(languages),
              download_info_row(message_text("download-label-size"), format_size(selection.total)),
              download_info_row(message_text("download-label-files"),
                                message_text_with("download-n-files", {{"count", number(selection.count)}})),
              download_info_row(message_text("download-label-folder"), std::move(folder))})
      .spacing(6);
}

DownloadElement download_checked_view(const ClientDownload& record) {
  auto body = toolkit::Column<DownloadMessage>().spacing(10);
  // Three outcomes: no report means it couldn't be read, an empty one means all fine, otherwise
  // the count and the first lines.
  if (!record.report) {
    body.add(text(message_text("download-checked-unreadable")));
  } else if (record.report->empty()) {
    body.add(text(message_text("download-checked-fine")));
  } else {
    body.add(text(message_text_with("download-checked-things", {{"things", number(record.report->size())}})));
    body.add(download_report_lines(*record.report));
  }
  body.add(download_note_text(message_text("download-deeper")));
  return body;
}

DownloadElement download_intact_view(const ClientDownload& record, const phase::Intact& intact) {
  auto body = toolkit::Column<DownloadMessage>().spacing(10).push(text(message_text("download-all-intact")));
  if (auto unexpected = download_unexpected_text(intact.check.unexpected)) body.add(std::move(*unexpected));
  if (auto report = download_report_view(record.report)) body.add(std::move(*report));
  return body;
}

DownloadElement download_damaged_view(const ClientDownload& record, const phase::Damaged& damaged) {
  // With no listing there are no paths to name, so an empty spacer stands in for the body.
  if (!record.found || !record.found->listing) return horizontal_space();
  const auto& files = record.found->listing->files;
  const auto& check = damaged.check;
  const std::vector<std::size_t> indices = selected_file_indices(check.missing, check.different);
  const std::uint64_t size = selected_download_size(check.missing, check.different, files);
  auto list = toolkit::Column<DownloadMessage>().spacing(2);
  for (std::size_t i = 0; i < indices.size() && i < SHOWN_FILES; ++i) {
    const std::size_t index = indices[i];
    // An index past the listing shows an empty path rather than reading out of range.
    const std::string path = index < files.size() ? files[index].path : std::string();
    // binary_search needs check.missing sorted ascending; an index found there is labelled
    // missing, any other is shown as a bare path of a differing file.
    const bool missing = std::ranges::binary_search(check.missing, index);
    list.add(text(missing ? message_text_with("download-missing-path", {{"path", path}}) : path)
                 .size(13)
                 .wrapping(toolkit::wrap_mode::word_or_glyph));
  }
  if (indices.size() > SHOWN_FILES) {
    list.add(download_note_text(message_text_with("download-and-more-files", {{"files", number(indices.size() - SHOWN_FILES)}})));
  }
  auto body = toolkit::Column<DownloadMessage>()
                  .spacing(10)
                  .push(text(message_text_with("download-damaged-summary",
                                               {{"files", number(indices.size())}, {"size", format_size(size)}})))
                  .push(container(std::move(list)).padding(10).width(toolkit::Length::fill()).style(style::well))
                  .push(download_note_text(message_text("download-settings-stay")));
  if (!check.spared.empty()) {
    body.add(download_note_text(message_text_with("download-spared", {{"count", number(check.spared.size())}})));
  }
  if (auto unexpected = download_unexpected_text(check.unexpected)) body.add(std::move(*unexpected));
  if (auto report = download_report_view(record.report)) body.add(std::move(*report));
  return body;
}

}  // namespace tarnwick
