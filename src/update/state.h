#pragma once
// The self-update's message and state as the application loop carries them;
// the check, the download and the restart fill them in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "src/app/least_forms.h"
#include "src/net/http.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

// A newer published release.
struct NewerRelease {
  std::string version;
  std::optional<std::string> executable;  // its address, when offered for this platform
};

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

// The self-update handler: for now it keeps what the check found, asks for
// the web page, and asks to restart into a file that is ready.
UpdateResult release_update(UpdateState& state, UpdateMessage message, const WebClientSlot& client, Toasts& toasts);

// Asks the release host for a newer version: yields CheckFinished, for now with none.
toolkit::Task<UpdateMessage> check_for_newer_version(WebClientSlot client);

// Starts the downloaded executable to replace this one: nothing, or the error text.
std::expected<void, std::string> start_replacing_self(const std::filesystem::path& file);

}  // namespace tarnwick
