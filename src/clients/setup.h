#pragma once
// The add-a-client form: its state, its messages, its outcomes and its handler.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/clients/identity.h"
#include "src/app/torrent_types.h"
#include "src/app/pick.h"
#include "toolkit/task.h"

namespace tarnwick {

enum class SetupBusy : std::uint8_t { Idle, Choosing, Checking };

struct SetupForm {
  std::string folder;   // folder mode: the client folder typed or picked
  std::string torrent;  // torrent mode: a magnet link, a .torrent address or file
  std::string into;     // torrent mode: the folder to download into
  std::optional<std::string> error;
  bool torrent_mode = false;
  bool can_cancel = false;
  SetupBusy busy = SetupBusy::Idle;
  // The file dialogs' picker: the application's, set before each message.
  std::shared_ptr<platform::FilePicker> picker;
};

namespace setup_msg {
struct SetMode {
  bool torrent = false;
};
struct FolderEdited {
  std::string text;
};
struct BrowseFolder {};
struct FolderPicked {
  PickedPath path;
};
struct TorrentEdited {
  std::string text;
};
struct BrowseTorrent {};
struct OpenLink {
  std::string address;
};
struct ShowError {
  std::string text;
};
struct TorrentPicked {
  PickedPath path;
};
struct IntoEdited {
  std::string text;
};
struct BrowseInto {};
struct IntoPicked {
  PickedPath path;
};
// Add client (folder mode) or Continue (torrent mode).
struct Submit {};
struct Checked {
  std::expected<core::ClientIdentity, std::string> client;
};
// Cancel, or Escape: closes the form when it may be cancelled.
struct Cancel {};
}  // namespace setup_msg
using SetupMessage =
    std::variant<setup_msg::SetMode, setup_msg::FolderEdited, setup_msg::BrowseFolder, setup_msg::FolderPicked,
                 setup_msg::TorrentEdited, setup_msg::BrowseTorrent, setup_msg::OpenLink, setup_msg::ShowError,
                 setup_msg::TorrentPicked, setup_msg::IntoEdited, setup_msg::BrowseInto, setup_msg::IntoPicked,
                 setup_msg::Submit, setup_msg::Checked, setup_msg::Cancel>;

namespace setup_outcome {
struct AddClient {
  core::ClientIdentity client;
};
struct Download {
  TorrentSource source;
  std::filesystem::path folder;
};
struct Close {};
}  // namespace setup_outcome
using SetupOutcome =
    std::optional<std::variant<setup_outcome::AddClient, setup_outcome::Download, setup_outcome::Close>>;

struct SetupResult {
  toolkit::Task<SetupMessage> task;
  SetupOutcome outcome;
};

SetupResult setup_update(SetupForm& form, SetupMessage message);

// A fresh form: empty texts, folder mode, idle; the download-into text is
// the user's home folder (empty when there is none).
SetupForm new_setup_form(bool can_cancel);

// The invite of the community that shares the HD client's torrent, where the form's link goes.
const char* hd_community_invite();

// Whether the form's main button may submit: idle, and the current mode's field holds more than white space.
bool may_submit(const SetupForm& form);

}  // namespace tarnwick
