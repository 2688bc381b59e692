#pragma once
// The languages page of the download dialog: the languages a client holds,
// each with Delete, the ones its torrent offers, each with its size and
// Download, and the question before a deletion.
#include <string>

#include "src/download/progress_view.h"

namespace tarnwick {

// The locale code, a muted note filling the width, and the button.
DownloadElement download_language_row(core::Locale locale, std::string note, DownloadElement button);

DownloadElement download_languages_view(const ClientDownload& record, const TorrentListing* listing,
                                        const phase::Languages& languages, bool game_runs);

}  // namespace tarnwick
