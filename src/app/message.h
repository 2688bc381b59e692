/*
 * Defines Message, the one variant that every change to the application state travels in, and
 * AppTask, a task that yields it. Most cases wrap one page's own message type, so each page's
 * update works on its type alone; the others are window-level events and the answers of background
 * work. SettingsMessage groups the Settings page's cases in the same way.
 */
#pragma once
// The top-level message: everything that can change the application state
// arrives as one of these 32 cases.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "core/addons/scan.h"
#include "core/clients/identity.h"
#include "fluent/langid.h"
#include "src/addons/page.h"
#include "src/app/torrent_types.h"
#include "src/app/recovery.h"
#include "src/catalog/fetch.h"
#include "src/clients/message.h"
#include "src/clients/setup.h"
#include "src/download/handler.h"
#include "src/game/run.h"
#include "src/recognize/message.h"
#include "src/net/github.h"
#include "src/mods/state.h"
#include "src/patches/state.h"
#include "src/transfer/message.h"
#include "src/update/state.h"

namespace tarnwick {

// The four pages, in the sidebar's order.
enum class Tab : std::uint8_t { Addons, Mods, Clients, Settings };

namespace settings_msg {
struct UseGitHubCli {
  bool on = false;
};
struct ShowOnDiscord {
  bool on = false;
};
struct MinimizeOnStart {
  bool on = false;
};
// None: follow the system's languages.
struct Language {
  std::optional<fluent::LanguageIdentifier> language;
};
struct OpenLink {
  std::string address;
};
}  // namespace settings_msg
using SettingsMessage = std::variant<settings_msg::UseGitHubCli, settings_msg::ShowOnDiscord,
                                     settings_msg::MinimizeOnStart, settings_msg::Language, settings_msg::OpenLink>;


namespace msg {
struct Setup {
  SetupMessage message;
};
struct Recovery {
  RecoveryMessage message;
};
struct Addons {
  AddonsMessage message;
};
struct Transfer {
  TransferMessage message;
};
struct Clients {
  ClientsMessage message;
};
struct Download {
  DownloadMessage message;
};
struct Recognize {
  RecognizeMessage message;
};
struct Game {
  GameMessage message;
};
struct Patches {
  PatchesMessage message;
};
struct Settings {
  SettingsMessage message;
};
struct SelectTab {
  Tab tab = Tab::Addons;
};
struct SelectClient {
  // A client is named by its folder.
  std::filesystem::path folder;
};
struct GitHub {
  net::GitHubAccess access;
};
struct Play {};
struct WindowFocused {
  bool focused = false;
};
// The folder travels with the outcome so the answer says which client it belongs to; a failure
// arrives as its error text.
struct ClientRead {
  std::filesystem::path folder;
  std::expected<core::ClientIdentity, std::string> client;
};
// As with ClientRead, the scan's answer carries its folder, and a failure its error text.
struct AddonsScanned {
  std::filesystem::path folder;
  std::expected<core::AddonScan, std::string> scan;
};
struct CatalogFetched {
  IndexFetch<Catalog> outcome;
};
struct ModsFetched {
  IndexFetch<Mods> outcome;
};
struct Update {
  UpdateMessage message;
};
struct OpenFolder {};
struct Refresh {};
struct OpenWebsite {};
struct ShowError {
  std::string text;
};
struct SettingsSaved {
  // Empty on success, the error text on failure.
  std::expected<void, std::string> outcome;
};
struct DismissErrors {};
struct DismissNotice {};
struct Escape {};
struct FocusSearch {};
struct QuitRequested {};
struct QuitAnyway {};
struct KeepOpen {};
}  // namespace msg

using Message =
    std::variant<msg::Setup, msg::Recovery, msg::Addons, msg::Transfer, msg::Clients, msg::Download, msg::Recognize,
                 msg::Game, msg::Patches, msg::Settings, msg::SelectTab, msg::SelectClient, msg::GitHub, msg::Play,
                 msg::WindowFocused, msg::ClientRead, msg::AddonsScanned, msg::CatalogFetched, msg::ModsFetched,
                 msg::Update, msg::OpenFolder, msg::Refresh, msg::OpenWebsite, msg::ShowError, msg::SettingsSaved,
                 msg::DismissErrors, msg::DismissNotice, msg::Escape, msg::FocusSearch, msg::QuitRequested,
                 msg::QuitAnyway, msg::KeepOpen>;
// The count guards the case list: adding or removing a case without changing 32 stops the build.
static_assert(std::variant_size_v<Message> == 32);

using AppTask = toolkit::Task<Message>;

}  // namespace tarnwick
