#pragma once
// The application state: the one record the window's loop owns on the GUI
// thread, and the values derived from it that several handlers use.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/addons/scan.h"
#include "core/clients/identity.h"
#include "platform/file_picker.h"
#include "src/addons/folder_lock.h"
#include "src/addons/page.h"
#include "src/app/torrent_types.h"
#include "src/app/message.h"
#include "src/app/recovery.h"
#include "src/app/saving.h"
#include "src/clients/message.h"
#include "src/clients/setup.h"
#include "src/config.h"
#include "src/download/record.h"
#include "src/game/run.h"
#include "src/net/github.h"
#include "src/net/http.h"
#include "src/errors.h"
#include "src/patches/state.h"
#include "src/recognize/message.h"
#include "src/transfer/message.h"
#include "src/update/state.h"

namespace tarnwick {

// The header's picture of a client, made from its Wow.exe icon; each picture
// gets a new number from one process-wide counter.
struct ClientImage {
  std::uint64_t id = 0;
  std::shared_ptr<const core::ClientIcon> icon;
};

// The client's last addon scan, with the archive index and complete flag of
// its finished patch inspection (inside the scan).
struct ScanSlot {
  core::AddonScan scan;
};

struct OpenClient {
  std::optional<ClientImage> image;
  core::ClientIdentity identity;
  std::optional<ScanSlot> scan;
};

namespace client_state {
struct None {};
struct Opening {
  std::filesystem::path folder;
};
struct Unusable {
  std::filesystem::path folder;
};
}  // namespace client_state
using ClientState = std::variant<client_state::None, client_state::Opening, client_state::Unusable, OpenClient>;

struct App {
  std::filesystem::path settings_path;
  Config config;
  std::optional<RecoveryState> recovery;
  ClientState client;
  ClientsPage clients;
  AddonsPage addons;
  // The AddOns folders that running addon jobs are changing.
  AddonFolderLock addon_folders;
  // The file and folder dialogs (tests give their own).
  std::shared_ptr<platform::FilePicker> picker = platform::system_file_picker();
  RecognitionState recognition;
  // The export or import under way.
  TransferState transfer;
  Catalog catalog;
  std::optional<std::string> catalog_etag;
  std::optional<std::string> mods_etag;
  std::filesystem::path cache_folder;
  bool fetching = false;
  std::optional<std::chrono::steady_clock::time_point> last_fetch;
  bool mods_fetching = false;  // a mods-list fetch was started and has not answered
  // The monotonic clock the catalog refresh measures its pause with.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
  net::GitHubState github;
  // The shared client, or why it could not be built; the client that leaves
  // redirects to its caller (the GitHub downloads), when it could be built.
  std::expected<net::HttpClient, std::string> web_client = std::unexpected(std::string("no web client"));
  std::optional<net::HttpClient> redirect_free;
  DownloadState download;
  PatchesState patches;
  WatchedGames games;
  // The launcher's own executable, whose wrapper mode starts the game (boot
  // sets it); without it the game command runs on its own.
  std::expected<std::filesystem::path, std::string> own_program = std::unexpected(std::string("not known"));
  std::optional<SetupForm> setup;
  UpdateState self_update;
  Toasts errors;
  std::optional<std::string> notice;
  bool quitting = false;
  bool focused = true;
  Tab tab = Tab::Addons;

  // The settings saves: one at a time, the latest copy wins; quitting waits for the one under way.
  std::shared_ptr<SettingsSaver> saver = std::make_shared<SettingsSaver>();
  // Called by the exit task once the save under way is done. Unset: the
  // process ends at once with status 0, leaving running jobs behind.
  std::function<void()> exit_hook;
};

// The open client, or none.
const OpenClient* open_client_of(const App& app);
OpenClient* open_client_of(App& app);
// The folder of the open client, or none.
std::optional<std::filesystem::path> open_folder(const App& app);
// The folder of the selected client: opening, unusable or open.
std::optional<std::filesystem::path> selected_folder(const App& app);
// Whether the selected client's game is among the watched games.
bool is_selected_game_running(const App& app);

}  // namespace tarnwick
