#pragma once
// What the window keeps per client: reading a folder's facts, marking them
// stale, following the patch inspections, and the small operations the
// update function uses on the selected client.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "src/app/state.h"

namespace tarnwick {

// Starts reading a folder's facts unless they are current or being read.
toolkit::Task<ClientsMessage> read_client_folder(ClientsPage& clients, const std::filesystem::path& folder);
// Marks a folder stale, reads it when it is the selected one shown, and checks its mods.
toolkit::Task<ClientsMessage> refresh_client(ClientsPage& clients, const std::filesystem::path& folder,
                                             const std::optional<std::filesystem::path>& selected);
toolkit::Task<ClientsMessage> show_clients_page(ClientsPage& clients,
                                                const std::optional<std::filesystem::path>& selected);
void reset_clients_page(ClientsPage& clients);
// A check, repair, download or language change changed a client's files.
AppTask client_files_changed(App& app, const std::filesystem::path& folder);

// Brings the Clients and Mods pages and the open client's scan in line with the patch inspections.
AppTask sync_patch_state(App& app);
AppTask inspect_current_patches(App& app);
AppTask relist_archives_on_focus(const OpenClient* client, const PatchesState& patches);

// Stops a download or check of a client being forgotten (see the stop table).
toolkit::Task<DownloadMessage> stop_download_for_client(DownloadState& download, const std::filesystem::path& folder);
bool download_concerns(const DownloadState& download, const std::filesystem::path& folder);
// The started-from-a-launcher flag of the selected client's game, if it has one.
std::optional<bool> selected_game_run(const App& app);

OpenClient make_open_client(core::ClientIdentity identity, std::optional<ScanSlot> scan);
// Removes the unfinished downloads with exactly this info hash.
void forget_unfinished_download(Config& config, const std::string& info_hash);
std::string locale_code_text(const std::optional<core::Locale>& locale);
std::string locale_phrase(const std::optional<core::Locale>& locale, const std::string& fallback);
std::size_t count_saved_settings_addons(const core::AddonScan& scan);

}  // namespace tarnwick
