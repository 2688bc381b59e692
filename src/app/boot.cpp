/*
 * Builds the application state at start-up and tidies what earlier runs left on disk. boot fills
 * App step by step: a failed self-update is reported into the error toasts, the settings are read
 * or a recovery state is built from the unreadable file, the language is applied, the HTTP clients
 * are built, and the cache, torrent and mods folders are set. The helpers in the unnamed namespace
 * touch only the disk, the log and the toasts. boot alone returns the state, with the start-up
 * tasks only when no recovery is pending.
 */
#include "src/app/boot.h"

#include <system_error>

#include "core/addons/sources.h"
#include "core/error.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/move.h"
#include "src/app/startup.h"
#include "src/game/start.h"
#include "src/i18n.h"
#include "src/net/fetch.h"
#include "src/catalog/tasks.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick";

// Reports the note a self-update left when it could not put itself in
// place, then empties the update folder (the note with it).
void report_failed_update(Toasts& toasts) {
  const fs::path folder = local_program_folder() / "update";
  // The note is shown only when it exists as a regular file and is valid UTF-8; whitespace around
  // it is trimmed before it fills the message's error argument.
  if (auto note = core::read_regular_file(folder / "failed.txt"); note && core::is_valid_utf8(*note)) {
    push_error_toast(toasts, message_text_with("update-not-applied", {{"error", std::string(core::trim_space(*note))}}));
  }
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A missing or unreadable update folder ends the clean-up quietly, since there is nothing to
  // remove.
  if (ec) return;
  for (const auto& entry : it) {
    std::error_code removed;
    // Each entry is deleted as a file: a folder stays.
    if (entry.is_directory(removed)) {
      removed = std::make_error_code(std::errc::is_a_directory);
    } else {
      fs::remove(entry.path(), removed);
    }
    // Removed or not, each entry is only logged at debug level; a leftover is tried again on the
    // next boot, because this runs at every boot.
    if (removed) {
      TLOG_DEBUG("tarnwick::update", "Could not remove {} yet: {}", core::path_text(entry.path()), removed.message());
    } else {
      TLOG_DEBUG("tarnwick::update", "Removed {}", core::path_text(entry.path()));
    }
  }
}

bool is_torrent_name(const fs::path& name) {
  const std::string text = name.filename().string();
  const auto dot = text.rfind('.');
  // Only the text after the last dot counts, compared case-sensitively: "a.torrent" passes,
  // ".torrent" fails because its dot is the first character, and "a.TORRENT" fails.
  return dot != std::string::npos && dot > 0 && text.substr(dot + 1) == "torrent";
}

// Torrents kept by earlier versions in the roaming folder move to the local one.
void move_kept_torrents(const fs::path& kept) {
  const fs::path former_root = platform::roaming_dir() / "tarnwick";
  const fs::path former = former_root / "torrents";
  std::error_code ec;
  fs::directory_iterator it(former, ec);
  if (ec) return;
  for (const auto& entry : it) {
    const fs::path from = entry.path();
    if (!is_torrent_name(from)) continue;
    const fs::path target = kept / from.filename();
    std::error_code failed;
    // symlink_status makes a link at the target count as present even when it points nowhere; if
    // the status can't be read, the move is tried instead.
    if (fs::exists(fs::symlink_status(target, failed)) && !failed) {
      // The twin is kept already; a half copy would never have taken its name.
      fs::remove(from, failed);
    } else {
      fs::create_directories(kept, failed);
      if (!failed) {
        // A copy torn by an earlier boot is started afresh.
        std::error_code ignored;
        fs::remove(fs::path(target).concat(platform::moving_suffix), ignored);
        failed = platform::move_file(from, target);
      }
    }
    if (failed) {
      TLOG_WARN("tarnwick::download", "Could not move {} to the cache: {}", core::path_text(from), failed.message());
    } else {
      TLOG_INFO("tarnwick::download", "Moved {} to the cache, {}", core::path_text(from), core::path_text(kept));
    }
  }
  std::error_code ignored;
  // The former folders are removed only when empty, the torrents folder first so that its parent
  // can become empty too; anything else left there keeps both.
  if (fs::is_empty(former, ignored) && !ignored) fs::remove(former, ignored);
  ignored.clear();
  if (fs::is_empty(former_root, ignored) && !ignored) fs::remove(former_root, ignored);
}

}  // namespace

// The update, torrents, mods and mpq folders all sit under this one.
fs::path local_program_folder() { return platform::local_dir() / "tarnwick"; }
fs::path patch_cache_folder() { return local_program_folder() / "mpq"; }

std::string downloads_unavailable_text(const std::string& error) {
  return message_text_with("addons-unavailable", {{"error", error}});
}

std::pair<App, AppTask> boot() {
  App app;
  app.settings_path = settings_path();
  TLOG_INFO(LOG, "Tarnwick {} starting, with the settings at {}", PROGRAM_VERSION, core::path_text(app.settings_path));

  report_failed_update(app.errors);

  // An unreadable settings file leaves the default Config in place, and its path and error build
  // the recovery state.
  if (auto config = read_settings(app.settings_path)) {
    TLOG_INFO(LOG, "The settings list {} client(s)", config->installations.size());
    app.config = std::move(*config);
  } else {
    TLOG_WARN(LOG, "The settings can't be read: {}", error_chain_text(config.error()));
    app.recovery = salvage_client_folders(app.settings_path, config.error());
  }

  // The language is applied before the HTTP clients are built, so the downloads-unavailable toast
  // below is worded in it.
  apply_language(language_choice_from_setting(app.config.language));

  if (auto client = net::build_http_client(net::http_client_builder())) {
    app.web_client = std::move(*client);
  } else {
    const std::string text = net::http_error_text(client.error());
    push_error_toast(app.errors, downloads_unavailable_text(text));
    // The failure's text is stored in place of the client.
    app.web_client = std::unexpected(text);
  }
  // The client that does not follow redirects is left unset when it can't be built, and no toast
  // is raised for it.
  if (auto bare = net::build_http_client(net::http_client_builder_without_redirects())) app.redirect_free = std::move(*bare);

  app.cache_folder = local_program_folder();

  const fs::path kept = local_program_folder() / "torrents";
  move_kept_torrents(kept);

  app.patches.cache_root = patch_cache_folder();
  app.clients.mods.cache_folder = patch_cache_folder();
  app.clients.mods.kept_folder = local_program_folder() / "mods";
  // create_directories returns false both when the folder already exists and when it fails, so
  // only a set error code is logged.
  if (std::error_code ec; !fs::create_directories(*app.clients.mods.kept_folder, ec) && ec) {
    TLOG_WARN("tarnwick::clients::mods", "Could not make {}: {}", core::path_text(*app.clients.mods.kept_folder),
              ec.message());
  }
  app.download.kept_folder = kept;
  app.download.peers = peers_from_environment();
  show_cached_indexes(app);
  app.own_program = own_executable();

  AppTask first;
  // While the recovery screen is up no start-up task runs and an empty task is returned.
  if (!app.recovery) first = start_tasks_after_boot(app);
  return {std::move(app), std::move(first)};
}

}  // namespace tarnwick
