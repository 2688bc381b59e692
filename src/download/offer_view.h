#pragma once
// The download dialog's decisions and results: the offer of a found client
// with its size, file count and folder, and the bodies of a finished check
// (patches only, intact, damaged).
#include <cstdint>
#include <string>
#include <vector>

#include "src/download/progress_view.h"

namespace tarnwick {

// What the Download button of an offer would take.
struct OfferSelection {
  std::vector<std::size_t> files;  // torrent file indices, padding included
  std::uint64_t total = 0;         // bytes, padding files left out
  std::uint64_t count = 0;         // files, padding files left out
  bool enabled = true;             // false: two or more languages and none chosen
};

// The files of every language for a torrent of fewer than two, the files of
// no language while none is chosen, else the chosen languages' files.
OfferSelection offer_selection(const ClientDownload& record, const phase::Ready& ready);

// "Download 1.2 GB", or the same disabled while no language is chosen.
DownloadElement download_offer_button(const ClientDownload& record, const phase::Ready& ready);

DownloadElement download_offer_view(const ClientDownload& record, const phase::Ready& ready);
DownloadElement download_checked_view(const ClientDownload& record);
DownloadElement download_intact_view(const ClientDownload& record, const phase::Intact& intact);
DownloadElement download_damaged_view(const ClientDownload& record, const phase::Damaged& damaged);

}  // namespace tarnwick
