/*
 * Answers small questions about a download record: which kind of purpose it has, the name it shows
 * under and where its shared progress is.
 */
#include "src/download/record.h"

#include "core/text.h"
#include "src/i18n.h"

namespace tarnwick {

bool is_new(const DownloadPurpose& p) { return std::holds_alternative<purpose::New>(p); }

bool is_new_or_resume(const DownloadPurpose& p) {
  return std::holds_alternative<purpose::New>(p) || std::holds_alternative<purpose::Resume>(p);
}

bool is_into_client(const DownloadPurpose& p) {
  return std::holds_alternative<purpose::Files>(p) || std::holds_alternative<purpose::Languages>(p);
}

std::string client_download_name(const ClientDownload& record) {
  // Tried in order: the torrent's name, the listing's name, the client folder's last component if
  // non-empty valid UTF-8, then a localized fallback.
  if (record.torrent) return record.torrent->name;
  if (record.found && record.found->listing) return record.found->listing->name;
  if (record.client) {
    const std::string last = record.client->filename().native();
    if (!last.empty() && core::is_valid_utf8(last)) return last;
  }
  return message_text("download-the-torrent");
}

const DownloadProgress* record_progress(const ClientDownload& record) {
  return record.added && record.added->progress ? record.added->progress.get() : nullptr;
}

}  // namespace tarnwick
