#include "src/download/view.h"

#include "src/i18n.h"

namespace tarnwick {

std::string spared_files_text(std::uint64_t spared) {
  if (spared == 0) return {};
  return message_text_with("download-left-alone", {{"spared", static_cast<double>(spared)}});
}

std::vector<toolkit::Element<Message>> view_unfinished_download(const std::vector<ClientTorrent>&,
                                                                const std::optional<ClientDownload>&) {
  return {};
}

std::optional<toolkit::Element<DownloadMessage>> download_view(const ClientDownload&, bool) { return std::nullopt; }

}  // namespace tarnwick
