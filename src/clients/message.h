#pragma once
// The Clients page (with the Mods page inside it) as the application loop
// carries it: its messages, its state, its outcomes and its handler.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/clients/facts.h"
#include "core/clients/identity.h"
#include "src/app/least_forms.h"
#include "src/net/http.h"
#include "src/config.h"
#include "src/mods/state.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace clients_msg {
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
struct OpenFailed {
  std::string text;
};
// The Clients page is left.
struct Leave {};
struct Mods {
  ModsMessage message;
};
}  // namespace clients_msg
using ClientsMessage = std::variant<clients_msg::Read, clients_msg::EditRealmlist, clients_msg::OpenFailed,
                                    clients_msg::Leave, clients_msg::Mods>;

// What is known of a folder: a read is under way, or what the last read found.
struct ReadingFacts {};
using FolderFacts = std::variant<ReadingFacts, std::expected<core::ClientFacts, std::string>>;

struct ClientsState {
  std::map<std::filesystem::path, FolderFacts, FolderLess> client_facts;
  std::set<std::filesystem::path, FolderLess> stale_clients;
  // The number of the latest read started per folder; an older read's result is dropped.
  std::map<std::filesystem::path, std::uint64_t, FolderLess> reads;
  bool open = false;
  std::optional<std::string> source_editor;
  bool editing_source = false;
  std::set<std::filesystem::path, FolderLess> inspecting;
  ModsState mods;
};

namespace clients_outcome {
struct Select {
  std::filesystem::path folder;
};
struct ShowSetup {};
struct CheckFiles {
  std::filesystem::path folder;
};
struct CheckAgainst {
  TorrentSource source;
  std::filesystem::path folder;
};
struct DownloadLanguages {
  std::filesystem::path folder;
  std::vector<core::Locale> languages;
};
struct TorrentFor {
  std::filesystem::path folder;
  ClientTorrent torrent;
};
struct Forget {};
struct Changed {
  core::ClientIdentity client;
};
struct LaunchEdited {
  bool changed = false;
};
struct PatchesChanged {
  std::filesystem::path folder;
};
}  // namespace clients_outcome
using ClientsOutcome =
    std::optional<std::variant<clients_outcome::Select, clients_outcome::ShowSetup, clients_outcome::CheckFiles,
                               clients_outcome::CheckAgainst, clients_outcome::DownloadLanguages,
                               clients_outcome::TorrentFor, clients_outcome::Forget, clients_outcome::Changed,
                               clients_outcome::LaunchEdited, clients_outcome::PatchesChanged>>;

struct ClientsResult {
  toolkit::Task<ClientsMessage> task;
  ClientsOutcome outcome;
};

// The page's handler, as far as the loop needs it until the page lands:
// read results (the latest read of a folder only), the realmlist editor,
// leaving the page and the Mods page's results.
ClientsResult clients_update(ClientsState& clients, ClientsMessage message, const Config& config,
                             const std::optional<std::filesystem::path>& selected,
                             const std::optional<std::filesystem::path>& open_folder, bool game_running,
                             const WebClientSlot& client, Toasts& toasts);

// Stores a new mods list (the mods for Windows, which the game is, or for
// every platform), drops the per-client mod states, and checks the given client's mods.
toolkit::Task<ClientsMessage> apply_mods_list(ClientsState& clients, Mods mods,
                                              const std::optional<std::filesystem::path>& folder);

// The messages handed on while the page is not shown.
bool passes_while_closed(const ClientsMessage& message);

}  // namespace tarnwick
