#pragma once
// The self-update's message, its state in the application, and its handler:
// the check's result, the download with its progress, and the restart.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "src/errors.h"
#include "src/net/http.h"
#include "src/update/release.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace update_msg {
struct CheckFinished {
  std::optional<NewerRelease> newer;
};
struct OpenPage {};
struct StartDownload {};
struct Progress {
  std::uint64_t received = 0;
};
struct Downloaded {
  std::expected<std::filesystem::path, std::string> file;
};
struct Restart {};
}  // namespace update_msg
using UpdateMessage = std::variant<update_msg::CheckFinished, update_msg::OpenPage, update_msg::StartDownload,
                                   update_msg::Progress, update_msg::Downloaded, update_msg::Restart>;

namespace update_download {
struct NotStarted {};
struct Downloading {
  std::uint64_t received = 0;
  std::uint64_t size = 0;
};
struct Ready {
  std::filesystem::path file;
};
}  // namespace update_download
using UpdateDownload = std::variant<update_download::NotStarted, update_download::Downloading, update_download::Ready>;

struct UpdateState {
  std::optional<NewerRelease> newer;
  UpdateDownload download;
};

namespace update_outcome {
struct OpenWebPage {};
struct RestartInto {
  std::filesystem::path file;
};
}  // namespace update_outcome
using UpdateOutcome = std::optional<std::variant<update_outcome::OpenWebPage, update_outcome::RestartInto>>;

struct UpdateResult {
  toolkit::Task<UpdateMessage> task;
  UpdateOutcome outcome;
};

// The self-update handler, on the GUI thread: keeps what the check found,
// asks for the web page, starts the one download, follows its progress and
// end, and asks to restart into a file that is ready.
UpdateResult release_update(UpdateState& state, UpdateMessage message, const WebClientSlot& client, Toasts& toasts);

// Asks the release host for a newer version: yields exactly one
// CheckFinished, with none when the check failed or nothing newer is out.
toolkit::Task<UpdateMessage> check_for_newer_version(WebClientSlot client);

// Downloads and checks the executable into `target`: Progress messages at
// every 256 KiB, then exactly one Downloaded.
toolkit::Task<UpdateMessage> download_newer_release(WebClientSlot client, std::string url, std::string sha256,
                                                    std::uint64_t size, std::filesystem::path target);

// Starts the downloaded executable to put itself in place of this one
// (`--replace` and this program's path, with this process's id beside them)
// and returns at once: nothing, or the error text.
std::expected<void, std::string> start_replacing_self(const std::filesystem::path& file);

}  // namespace tarnwick
