#pragma once
// A client's torrent: the one it was downloaded with or was given, or an
// unfinished client download. Kept in the settings and made from the client
// marker's origin.
#include <filesystem>
#include <string>
#include <vector>

#include "core/locale.h"

namespace tarnwick::core {

struct ClientTorrent {
  std::string name;
  std::string info_hash;  // 40 lower-case hexadecimal digits
  // A magnet link, the address of a .torrent file, or a file path, as given.
  std::string source;
  std::filesystem::path folder;  // the folder the torrent downloads into
  std::vector<Locale> languages;  // the languages chosen; empty when every file is wanted
  bool made = false;              // the launcher created the client folder
  bool operator==(const ClientTorrent&) const = default;
};

}  // namespace tarnwick::core
