/*
 * Formats the live figures of a fetch or download and supplies the rows the other dialog views
 * reuse. download_progress_view reads the record's ProgressCopy and picks one of three shapes: a
 * busy row while the total is still 0, a bar alone while the engine checks existing data, and
 * otherwise the bar with bytes, peers, optional pieces, speeds and time left. The derived figures
 * come from time_left_text, pieces_had and seconds_left in integer arithmetic.
 */
#include "src/download/progress_view.h"

#include <algorithm>

#include "src/app/quit.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/views/busy_bar.h"
#include "src/views/styles.h"

namespace tarnwick {

using namespace toolkit::widget;

std::string time_left_text(std::optional<std::uint64_t> seconds) {
  if (!seconds) return message_text("download-unknown");
  const std::uint64_t s = *seconds;
  if (s < 60) return message_text("download-less-than-minute");
  const auto minutes = [](std::uint64_t count) {
    return message_text_with("download-n-minutes", {{"count", static_cast<double>(count)}});
  };
  std::string time;
  if (s < 3600) {
    // Below an hour minutes round up: 150 seconds give (150 + 59) / 60 = 3 minutes.
    time = minutes((s + 59) / 60);
  } else {
    const std::string hours = message_text_with("download-n-hours", {{"count", static_cast<double>(s / 3600)}});
    // From an hour on, minutes round down and are dropped when fewer than one: 3725 seconds give 1
    // hour and 125 / 60 = 2 minutes, 3630 seconds just 1 hour.
    time = s % 3600 < 60 ? hours
                         : message_text_with("download-hours-minutes", {{"hours", hours}, {"minutes", minutes(s % 3600 / 60)}});
  }
  return message_text_with("download-about", {{"time", time}});
}

std::uint64_t pieces_had(std::uint64_t piece_count, std::uint64_t left, std::uint32_t piece_length) {
  const std::uint64_t p = piece_length == 0 ? 1 : piece_length;
  // Ceiling division, so a piece partly left counts as left: with 100 pieces of 262144 bytes and
  // 600000 bytes left, 2 full pieces and a remainder make 3 left, so 97 are had.
  const std::uint64_t pieces_left = left / p + (left % p != 0 ? 1 : 0);
  return piece_count > pieces_left ? piece_count - pieces_left : 0;
}

std::optional<std::uint64_t> seconds_left(const ProgressCopy& progress) {
  if (progress.down == 0) return std::nullopt;
  const std::uint64_t left = progress.total > progress.done ? progress.total - progress.done : 0;
  // Whole seconds, rounded down; done above total counts as nothing left.
  return left / progress.down;
}

DownloadElement download_busy_row(std::string text_) {
  return row(DownloadElement(busy_bar(120, 6)), text(std::move(text_)))
      .spacing(10)
      .align(toolkit::Alignment::Center);
}

DownloadElement download_stop_button(std::string label) {
  return button(text(std::move(label)))
      .padding(toolkit::Padding(5, 10))
      .style(style::grey_button)
      .on_press(DownloadMessage(download_msg::Stop{}));
}

DownloadElement download_info_row(std::string label, std::string value) {
  return row(text(std::move(label)).size(14).width(100).style(style::muted_text),
             text(std::move(value)).size(14).wrapping(toolkit::wrap_mode::word_or_glyph))
      .spacing(12);
}

toolkit::Column<DownloadMessage> download_info_column(std::array<std::optional<DownloadElement>, 6> rows) {
  auto column = toolkit::Column<DownloadMessage>();
  for (auto& element : rows) {
    if (element) column.add(std::move(*element));
  }
  return column;
}

DownloadElement download_progress_bar(std::uint64_t done, std::uint64_t total) {
  // A zero total shows an empty bar instead of dividing by zero, and done above total is held at a
  // full bar.
  const float value = total == 0 ? 0.0f : std::min(1.0f, static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
  return row(DownloadElement(progress_bar(0.0f, 1.0f, value).width(toolkit::Length::fill()).height(8).style(style::progress_bar)),
             text(percent_text(done, total)).size(14).width(48))
      .spacing(10)
      .align(toolkit::Alignment::Center);
}

DownloadElement download_progress_view(const ClientDownload& record, bool with_pieces, std::uint64_t piece_count) {
  const ProgressCopy& progress = record.progress;
  // Until a total is known the bar has nothing to measure, so a busy row with the connecting text
  // stands in for the whole block.
  if (progress.total == 0) return download_busy_row(message_text("download-connecting"));
  if (progress.checking) {
    return column(text(message_text("download-checking-existing")), download_progress_bar(progress.done, progress.total))
        .spacing(10);
  }
  const std::uint64_t left = progress.total > progress.done ? progress.total - progress.done : 0;
  std::optional<DownloadElement> pieces;
  if (with_pieces) {
    // Without a listing the piece length is 0, which pieces_had treats as 1 byte per piece.
    const std::uint32_t piece_length = record.found && record.found->listing ? record.found->listing->piece_length : 0;
    pieces = download_info_row(
        message_text("download-label-pieces"),
        message_text_with("download-pieces", {{"had", static_cast<double>(pieces_had(piece_count, left, piece_length))},
                                              {"pieces", static_cast<double>(piece_count)}}));
  }
  return download_info_column(
             {download_progress_bar(progress.done, progress.total),
              DownloadElement(text(message_text_with("download-of-total", {{"done", format_size(progress.done)},
                                                                           {"total", format_size(progress.total)}}))
                                  .size(13)
                                  .style(style::muted_text)),
              download_info_row(message_text("download-label-peers"),
                                message_text_with("download-peers",
                                                  {{"connected", static_cast<double>(progress.connected)},
                                                   {"connecting", static_cast<double>(progress.connecting)}})),
              std::move(pieces),
              download_info_row(message_text("download-label-speed"),
                                message_text_with("download-speed", {{"down", format_size(progress.down)},
                                                                     {"up", format_size(progress.up)}})),
              download_info_row(message_text("download-label-time-left"), time_left_text(seconds_left(progress)))})
      .spacing(6);
}

}  // namespace tarnwick
