/*
 * Proposes addons installed without the launcher that match the catalog and writes their markers.
 * recognize_addons fills the proposals from the open client's scan, leaving out dismissed ones;
 * recognize_update opens and closes the details, records dismissals for Not now, starts the marker
 * job on Recognize and applies its result. The proposals' folders are held in the folder lock from
 * the job's start until its result, and the recognizing flag keeps a second job and new proposals
 * out meanwhile.
 */
#include "src/recognize/handler.h"

#include <fmt/format.h>

#include "core/error.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/i18n.h"
#include "src/recognize/jobs.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::recognize";

std::string count_text(std::size_t count) {
  return count == 1 ? std::string("1 addon") : fmt::format("{} addons", count);
}

std::vector<std::string> proposal_names(const std::vector<RecognizedAddon>& proposals) {
  std::vector<std::string> names;
  for (const auto& p : proposals) names.push_back(p.name);
  return names;
}

RecognizeResult start_marker_job(RecognitionState& recognition, const core::ClientIdentity& client,
                                 AddonFolderLock& folders, Toasts& toasts) {
  std::vector<std::string> held;
  for (const auto& p : recognition.proposals) held.insert(held.end(), p.folders.begin(), p.folders.end());
  // When hold_folders reports a clash, the toast names the repair under way or the busy folders,
  // and no job starts.
  if (auto busy = hold_folders(folders, held)) {
    const std::string changing = busy->repairing ? *busy->repairing : core::join_names(busy->folders);
    push_error_toast(toasts, message_text_with("addons-folders-busy", {{"name", core::join_names(proposal_names(recognition.proposals))},
                                                                       {"folders", changing}}));
    return {};
  }
  // Kept so the result can release exactly the folders held here.
  recognition.held = std::move(held);
  recognition.recognizing = true;
  TLOG_INFO(LOG, "Recognizing {} addons", recognition.proposals.size());
  auto task = run_blocking<RecognizeMessage>(
      [client, proposals = recognition.proposals] { return write_recognized_markers(client, proposals); },
      [](toolkit::Outcome<std::vector<RecognizedAddon>> done) -> RecognizeMessage {
        return recognize_msg::Recognized{std::move(done)};
      });
  return {std::move(task), std::nullopt};
}

}  // namespace

void clear_recognition_proposals(RecognitionState& recognition) {
  recognition.proposals.clear();
  recognition.details_open = false;
}

void recognize_addons(App& app) {
  RecognitionState& recognition = app.recognition;
  const OpenClient* open = open_client_of(app);
  // Without an open client with a scan, or while a job runs, the proposals stay as they are.
  if (!open || !open->scan || recognition.recognizing) return;
  recognition.proposals = core::find_recognizable_addons(open->scan->scan, app.catalog.entries, recognition.dismissed);
  // With nothing to propose, the details close.
  if (recognition.proposals.empty()) {
    recognition.details_open = false;
    return;
  }
  TLOG_INFO(LOG, "{} installed without the launcher match the catalog: {}", count_text(recognition.proposals.size()),
            core::join_names(proposal_names(recognition.proposals)));
}

RecognizeResult recognize_update(RecognitionState& recognition, RecognizeMessage message,
                                 const core::ClientIdentity* client, AddonFolderLock& folders, Toasts& toasts) {
  return std::visit(
      [&]<class T>(T& m) -> RecognizeResult {
        if constexpr (std::is_same_v<T, recognize_msg::ShowDetails>) {
          // Details open only when there is something to show.
          recognition.details_open = !recognition.proposals.empty();
        } else if constexpr (std::is_same_v<T, recognize_msg::CloseDetails>) {
          recognition.details_open = false;
        } else if constexpr (std::is_same_v<T, recognize_msg::Recognize>) {
          if (client == nullptr || recognition.recognizing) return {};
          return start_marker_job(recognition, *client, folders, toasts);
        } else if constexpr (std::is_same_v<T, recognize_msg::NotNow>) {
          TLOG_INFO(LOG, "Not recognizing {} for now", count_text(recognition.proposals.size()));
          // Dismissal keys stop find_recognizable_addons from proposing these addons again.
          for (const auto& p : recognition.proposals) recognition.dismissed.insert(core::dismissal_key(p));
          clear_recognition_proposals(recognition);
        } else {
          // The Recognized result: the flag clears and the held folders are released whether the
          // job succeeded or failed.
          recognition.recognizing = false;
          release_folders(folders, recognition.held);
          recognition.held.clear();
          if (!m.addons) {
            push_error_toast(toasts, message_text_with("recognize-failed", {{"error", m.addons.error()}}));
            // On failure the proposals stay, so Recognize can be tried again.
            return {};
          }
          TLOG_INFO(LOG, "Recognized {}", count_text(m.addons->size()));
          clear_recognition_proposals(recognition);
          // The result carries the number of addons recognized.
          return {{}, m.addons->size()};
        }
        return {};
      },
      message);
}

}  // namespace tarnwick
