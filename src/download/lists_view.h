#pragma once
// The download dialog's lists: the offer's language choice, the check report
// of patches and mods, the files that are not from the torrent, a button with
// a tooltip, and the chosen languages in order.
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/locale.h"
#include "src/download/progress_view.h"

namespace tarnwick {

// The bytes a language's own files take in the listing (padding counts 0); 0 without a listing.
std::uint64_t locale_download_size(const TorrentListing* listing, core::Locale locale);

// "Languages" and a check box per offered locale with its size; a toggle sends
// ToggleLanguage with the state the box takes.
DownloadElement download_language_choice(std::span<const core::Locale> offered, const TorrentListing* listing,
                                         const std::set<core::Locale>& chosen);

// Ascending locale order, deDE first.
std::vector<core::Locale> sorted_locales(const std::set<core::Locale>& locales);

// At most eight lines, then "and N more".
DownloadElement download_report_lines(std::span<const std::string> lines);
// None without a report; the all-fine sentence for an empty one.
std::optional<DownloadElement> download_report_view(const std::optional<std::vector<std::string>>& report);

// The sentence naming at most eight unexpected files; none without any.
std::optional<std::string> download_unexpected_sentence(std::span<const std::string> names);
std::optional<DownloadElement> download_unexpected_text(std::span<const std::string> names);

// A side note: size 13 in the muted colour.
DownloadElement download_note_text(std::string text);

DownloadElement download_tooltip_button(DownloadElement button, std::string tip);

}  // namespace tarnwick
