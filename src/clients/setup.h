#pragma once
// The add-a-client form as the application loop opens, closes and routes it.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "core/clients/identity.h"
#include "src/app/least_forms.h"
#include "toolkit/task.h"

namespace tarnwick {

enum class SetupMode : std::uint8_t { Folder, Torrent };
enum class SetupBusy : std::uint8_t { Idle, Choosing, Checking };

struct SetupForm {
  std::string folder;
  std::string torrent;
  std::string download_into;
  std::optional<std::string> message;
  SetupMode mode = SetupMode::Folder;
  bool may_cancel = false;
  SetupBusy busy = SetupBusy::Idle;
};

namespace setup_msg {
// Escape: closes the form when it may be cancelled.
struct Escape {};
struct Checked {
  std::expected<core::ClientIdentity, std::string> client;
};
struct OpenFailed {
  std::string text;
};
}  // namespace setup_msg
using SetupMessage = std::variant<setup_msg::Escape, setup_msg::Checked, setup_msg::OpenFailed>;

namespace setup_outcome {
struct ClientAdded {
  core::ClientIdentity client;
};
struct DownloadNew {
  std::filesystem::path folder;
  TorrentSource source;
};
struct Close {};
}  // namespace setup_outcome
using SetupOutcome =
    std::optional<std::variant<setup_outcome::ClientAdded, setup_outcome::DownloadNew, setup_outcome::Close>>;

struct SetupResult {
  toolkit::Task<SetupMessage> task;
  SetupOutcome outcome;
};

// The form's handler, as far as the loop needs it until the form lands.
SetupResult setup_update(SetupForm& form, SetupMessage message);

// A fresh form: empty texts, folder mode, idle; the download-into text is
// the user's home folder (empty when there is none).
SetupForm new_setup_form(bool may_cancel);

}  // namespace tarnwick
