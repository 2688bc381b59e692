#pragma once
// The Clients page (with the Mods page inside it) as the application loop
// carries it: its messages, its state, its outcomes and its handler.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/clients/facts.h"
#include "core/clients/identity.h"
#include "src/app/torrent_types.h"
#include "src/app/pick.h"
#include "src/config.h"
#include "src/mods/state.h"
#include "src/net/http.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace clients_msg {
// A client chosen in the Clients tab's pick list.
struct Select {
  std::filesystem::path folder;
};
// A read of what a client folder holds ended. `serial` tells the reads of one folder apart.
struct Read {
  std::filesystem::path folder;
  std::uint64_t serial = 0;
  std::expected<core::ClientFacts, std::string> facts;
};
// Open the client's realmlist file in an editor.
struct EditRealmlist {
  std::filesystem::path file;
};
struct ShowError {
  std::string text;
};
struct RereadRealmlist {
  std::filesystem::path folder;
};
// None: the client's language, and so its realmlist file, can't be told any more.
struct RealmlistRead {
  std::filesystem::path folder;
  std::expected<std::optional<core::RealmlistFacts>, std::string> facts;
};
struct SwitchLocale {
  core::Locale locale;
};
// The identity with its new locale, or why the switch to `locale` failed.
struct LocaleSwitched {
  core::Locale locale;
  std::expected<core::ClientIdentity, std::string> client;
};
struct SetLargeAddressAware {
  bool on = false;
};
struct LargeAddressAwareSet {
  std::filesystem::path folder;
  std::expected<core::LargeAddressAware, std::string> state;
};
// The launch settings' three texts of the selected client, as typed.
struct CompanionChanged {
  std::string text;
};
struct CommandChanged {
  std::string text;
};
struct EnvironmentChanged {
  std::string text;
};
struct Check {};
struct ManageLanguages {};
struct EditSource {};
struct SourceEdited {
  std::string text;
};
struct ChooseTorrentFile {};
struct TorrentFilePicked {
  PickedPath path;
};
struct SetSource {};
struct CancelSource {};
struct AddClient {};
struct AskRemove {};
struct Remove {};
struct KeepClient {};
// The Clients page is left.
struct Leave {};
struct Mods {
  ModsMessage message;
};
}  // namespace clients_msg
using ClientsMessage =
    std::variant<clients_msg::Select, clients_msg::Read, clients_msg::EditRealmlist, clients_msg::ShowError,
                 clients_msg::RereadRealmlist, clients_msg::RealmlistRead, clients_msg::SwitchLocale,
                 clients_msg::LocaleSwitched, clients_msg::SetLargeAddressAware, clients_msg::LargeAddressAwareSet,
                 clients_msg::CompanionChanged, clients_msg::CommandChanged, clients_msg::EnvironmentChanged,
                 clients_msg::Check, clients_msg::ManageLanguages, clients_msg::EditSource, clients_msg::SourceEdited,
                 clients_msg::ChooseTorrentFile, clients_msg::TorrentFilePicked, clients_msg::SetSource,
                 clients_msg::CancelSource, clients_msg::AddClient, clients_msg::AskRemove, clients_msg::Remove,
                 clients_msg::KeepClient, clients_msg::Leave, clients_msg::Mods>;

// What is known of a client folder: a read is under way, the last read failed, or what it found.
namespace client_entry {
struct Reading {};
struct Failed {
  std::string text;
};
struct Read {
  core::ClientFacts facts;
};
}  // namespace client_entry
using ClientEntry = std::variant<client_entry::Reading, client_entry::Failed, client_entry::Read>;

struct ClientsPage {
  std::map<std::filesystem::path, ClientEntry, FolderLess> clients;
  // Folders whose files changed since they were read: the next read_client_folder reads them again.
  std::set<std::filesystem::path, FolderLess> stale_clients;
  // The number of the latest read started per folder; an older read's result is dropped.
  std::map<std::filesystem::path, std::uint64_t, FolderLess> reads;
  bool shown = false;
  // The selected client's launch settings were edited since the tab was opened.
  bool launch_changed = false;
  // The question whether to remove the selected client is shown.
  bool removing = false;
  // The .torrent file dialog is open.
  bool picking_file = false;
  // The file dialogs' picker: the application's, set before each message.
  std::shared_ptr<platform::FilePicker> picker;
  // The torrent-source text being edited; none while the editor is closed.
  std::optional<std::string> source_edit;
  // Clients whose patches are being looked at.
  std::set<std::filesystem::path, FolderLess> inspecting;
  ModsState mods;
};

// The facts of a folder's last successful read, or none.
const core::ClientFacts* read_facts(const ClientsPage& page, const std::filesystem::path& folder);

namespace clients_outcome {
struct Selected {
  std::filesystem::path folder;
};
struct AddClient {};
struct Check {
  std::filesystem::path folder;
};
struct CheckAgainst {
  std::filesystem::path folder;
  TorrentSource source;
};
struct Languages {
  std::filesystem::path folder;
  std::vector<core::Locale> locales;
  std::optional<core::Locale> locale;
};
struct AdoptTorrent {
  std::filesystem::path folder;
  ClientTorrent torrent;
};
struct Forget {};
struct IdentityChanged {
  core::ClientIdentity client;
};
struct LaunchChanged {
  bool changed = false;
};
struct ModsChanged {
  std::filesystem::path folder;
};
}  // namespace clients_outcome
using ClientsOutcome =
    std::optional<std::variant<clients_outcome::Selected, clients_outcome::AddClient, clients_outcome::Check,
                               clients_outcome::CheckAgainst, clients_outcome::Languages,
                               clients_outcome::AdoptTorrent, clients_outcome::Forget,
                               clients_outcome::IdentityChanged, clients_outcome::LaunchChanged,
                               clients_outcome::ModsChanged>>;

struct ClientsResult {
  toolkit::Task<ClientsMessage> task;
  ClientsOutcome outcome;
};

// The Clients tab's handler. Changes the page, the selected client's launch
// settings in `config.launch` and the toasts; the rest it asks of the update
// function through the outcome. `identity` is the selected client's when it
// was identified.
ClientsResult clients_update(ClientsPage& page, ClientsMessage message, Config& config,
                             const std::optional<std::filesystem::path>& selected,
                             const core::ClientIdentity* identity, bool game_running, const WebClientSlot& client,
                             Toasts& toasts);

// Reads the folder's realmlist again on the blocking pool; answers with RealmlistRead.
toolkit::Task<ClientsMessage> reread_realmlist(const std::filesystem::path& folder);
// The .torrent file dialog; answers with TorrentFilePicked.
toolkit::Task<ClientsMessage> pick_torrent_file(std::shared_ptr<platform::FilePicker> picker);

// Stores a new mods list (the mods for Windows, which the game is, or for
// every platform), drops the per-client mod states, and checks the given client's mods.
toolkit::Task<ClientsMessage> apply_mods_list(ClientsPage& clients, Mods mods,
                                              const std::optional<std::filesystem::path>& folder);

// The messages handed on while the page is not shown.
bool passes_while_closed(const ClientsMessage& message);

}  // namespace tarnwick
