/*
 * Handles update messages against the update state and builds the background tasks that check for
 * a newer version and fetch it. The download state moves from NotStarted to Downloading on
 * StartDownload and follows Progress while Downloading. On Downloaded it becomes Ready, or goes
 * back to NotStarted. Restart acts only when the state is Ready. The tasks run the blocking
 * fetches away from the handler and report back only through messages.
 */
#include "src/update/state.h"

#include "core/error.h"
#include "platform/log.h"
#include "src/i18n.h"
#include "src/replace.h"
#include "src/update/download.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::update";

void download_failed(Toasts& toasts, const std::string& error) {
  push_error_toast(toasts, message_text_with("update-download-failed", {{"error", error}}));
}

}  // namespace

UpdateResult release_update(UpdateState& state, UpdateMessage message, const WebClientSlot& client, Toasts& toasts) {
  UpdateResult result;
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, update_msg::CheckFinished>) {
          // Overwrites what an earlier check found, even with none.
          state.newer = std::move(m.newer);
        } else if constexpr (std::is_same_v<T, update_msg::OpenPage>) {
          result.outcome = update_outcome::OpenWebPage{};
        } else if constexpr (std::is_same_v<T, update_msg::StartDownload>) {
          // One download at a time: a second press before the window redraws
          // finds the download under way (or the file ready) and is ignored.
          if (!std::holds_alternative<update_download::NotStarted>(state.download)) return;
          // There is nothing to fetch when no newer release is known or it offers no executable
          // for this platform.
          if (!state.newer || !state.newer->executable) return;
          if (!client) {
            download_failed(toasts, client.error());
            return;
          }
          const Binary& binary = *state.newer->executable;
          const auto target = update_folder() / downloaded_file_name(state.newer->version);
          TLOG_INFO(LOG, "Downloading version {} from {} into {}", state.newer->version, binary.url,
                    core::path_text(target));
          // The download starts from zero out of the manifest's size; Progress messages then fill
          // in the received count.
          state.download = update_download::Downloading{0, binary.size};
          result.task = download_newer_release(client, binary.url, binary.sha256, binary.size, target);
        } else if constexpr (std::is_same_v<T, update_msg::Progress>) {
          // Progress that arrives in any other state is dropped.
          if (auto* downloading = std::get_if<update_download::Downloading>(&state.download)) {
            downloading->received = m.received;
          }
        } else if constexpr (std::is_same_v<T, update_msg::Downloaded>) {
          if (m.file) {
            TLOG_INFO(LOG, "The newer version is at {}, checked", core::path_text(*m.file));
            state.download = update_download::Ready{std::move(*m.file)};
          } else {
            // Going back to NotStarted lets the download be started again after a failure.
            state.download = update_download::NotStarted{};
            download_failed(toasts, m.file.error());
          }
        } else if constexpr (std::is_same_v<T, update_msg::Restart>) {
          // Restart does nothing until a checked file is ready.
          if (auto* ready = std::get_if<update_download::Ready>(&state.download)) {
            result.outcome = update_outcome::RestartInto{ready->file};
          }
        }
      },
      std::move(message));
  return result;
}

toolkit::Task<UpdateMessage> check_for_newer_version(WebClientSlot client) {
  return toolkit::Task<UpdateMessage>::blocking(
      [client = std::move(client), address = release_address()] { return find_newer_release(client, address); },
      [](toolkit::Outcome<std::optional<NewerRelease>> newer) -> UpdateMessage {
        if (newer) return update_msg::CheckFinished{std::move(*newer)};
        // This branch covers the task itself failing; a failed check inside find_newer_release has
        // already been logged and arrives as none.
        TLOG_INFO(LOG, "Could not check for a newer version: {}", newer.error());
        return update_msg::CheckFinished{};
      });
}

toolkit::Task<UpdateMessage> download_newer_release(WebClientSlot client, std::string url, std::string sha256,
                                                    std::uint64_t size, std::filesystem::path target) {
  return toolkit::Task<UpdateMessage>::stream(
      [client = std::move(client), url = std::move(url), sha256 = std::move(sha256), size,
       target](toolkit::Emitter<UpdateMessage> emit) {
        auto done = fetch_newer_release(client, url, sha256, size, target,
                                        [&](std::uint64_t received) { emit(update_msg::Progress{received}); });
        emit(update_msg::Downloaded{std::move(done)});
      },
      [target](std::string failure) -> UpdateMessage {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        return update_msg::Downloaded{std::unexpected(std::move(failure))};
      });
}

}  // namespace tarnwick
