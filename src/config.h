#pragma once
// The settings file: what the launcher remembers between runs.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/client_torrent.h"
#include "core/error.h"
#include "core/locale.h"

namespace tarnwick {

// A client's launch settings.
struct Launch {
  std::string env;        // NAME=value words, quoted as in a shell
  std::string command;    // the command that starts the game
  std::string companion;  // a program run beside the game; %gamefolder% is the client folder
  bool operator==(const Launch&) const = default;
};

// A client's torrent, or an unfinished client download (the core reads one
// from a client's marker too).
using ClientTorrent = core::ClientTorrent;

// Folder keys compare component by component: "/" and "\" both separate,
// empty and "." components don't count, nor does a drive letter's case.
int compare_folders(const std::filesystem::path& a, const std::filesystem::path& b);
struct FolderLess {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    return compare_folders(a, b) < 0;
  }
};

struct Config {
  std::vector<std::filesystem::path> installations;
  std::optional<std::filesystem::path> selected;
  bool github_cli = false;
  bool discord = false;
  bool minimize = false;
  std::optional<std::string> language;
  std::map<std::filesystem::path, Launch, FolderLess> launch;
  std::map<std::string, std::string> sources;
  std::map<std::filesystem::path, ClientTorrent, FolderLess> torrents;
  std::vector<ClientTorrent> downloads;
  bool operator==(const Config&) const = default;
};

// The settings path: TARNWICK_CONFIG, else <roaming>/tarnwick/config.toml.
std::filesystem::path settings_path();

// A missing file gives the defaults; Io when the file can't be read or isn't
// UTF-8; ConfigRead when it isn't TOML or doesn't fit the records.
core::Result<Config> read_settings(const std::filesystem::path& path);
// The parse and mapping step alone.
core::Result<Config> parse_settings(std::string_view text);

// The file's text in its fixed layout; ConfigWrite when a path isn't UTF-8.
core::Result<std::string> settings_text(const Config& config);
// Writes the whole file through its `.toml.partial` temporary.
core::Result<void> write_settings(const std::filesystem::path& path, const Config& config);
// The temporary file a save writes first: the extension replaced by "toml.partial".
std::filesystem::path settings_temp_path(const std::filesystem::path& path);

// Saves run one at a time and the latest copy wins: take a ticket when the
// save is asked for (GUI thread), then write with it on the blocking pool; a
// save overtaken by a later ticket writes nothing and succeeds.
class SettingsSaves {
 public:
  std::uint64_t ticket() { return ++issued_; }
  core::Result<void> write(std::uint64_t ticket, const std::filesystem::path& path, const Config& config);

 private:
  std::mutex mutex_;
  std::atomic<std::uint64_t> issued_{0};
};

// The launch settings of a client folder, or empty ones.
Launch launch_settings_for(const std::map<std::filesystem::path, Launch, FolderLess>& launch,
                           const std::filesystem::path& folder);

}  // namespace tarnwick
