#pragma once
// The download dialog's figures: the progress bar with its percentage, bytes,
// peers, pieces, speeds and time left, and the small pieces the rest of the
// dialog shares (busy row, stop button, label/value rows).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "src/download/handler.h"
#include "src/download/record.h"
#include "toolkit/widgets.h"

namespace tarnwick {

using DownloadElement = toolkit::Element<DownloadMessage>;

// "Unknown" without a time; under a minute, minutes rounded up below an hour,
// whole hours and the minutes beside them rounded down.
std::string time_left_text(std::optional<std::uint64_t> seconds);

// Pieces of the chosen files the engine has: `piece_count` less the pieces the
// bytes left span (a piece length of 0 or none counts as 1), never below 0.
std::uint64_t pieces_had(std::uint64_t piece_count, std::uint64_t left, std::uint32_t piece_length);

// The seconds left at the current rate; none while nothing comes in.
std::optional<std::uint64_t> seconds_left(const ProgressCopy& progress);

DownloadElement download_busy_row(std::string text);
// Every closing button of the dialog ("Stop", "Close", "Not now", "Cancel") sends Stop.
DownloadElement download_stop_button(std::string label);
DownloadElement download_info_row(std::string label, std::string value);
// The present elements in order; an absent one takes no place.
toolkit::Column<DownloadMessage> download_info_column(std::array<std::optional<DownloadElement>, 6> rows);
DownloadElement download_progress_bar(std::uint64_t done, std::uint64_t total);

// The block shown while Wow.exe is fetched or the client downloads.
DownloadElement download_progress_view(const ClientDownload& record, bool with_pieces, std::uint64_t piece_count);

}  // namespace tarnwick
