#pragma once
// The one-line summary of a hidden client download, with the banners of the
// unfinished downloads below it.
#include <optional>
#include <string>
#include <vector>

#include "src/app/message.h"
#include "src/config.h"
#include "src/download/record.h"
#include "toolkit/widget.h"

namespace tarnwick {

// What the record is doing, in one sentence for its phase.
std::string download_summary_text(const ClientDownload& record);

// The summary line while the record is hidden, then one banner per unfinished
// download, in a column; none when there is nothing to show.
std::optional<toolkit::Element<Message>> view_download_summary(const std::optional<ClientDownload>& record,
                                                               const std::vector<ClientTorrent>& downloads,
                                                               const std::optional<std::string>& discard_question = std::nullopt);

}  // namespace tarnwick
