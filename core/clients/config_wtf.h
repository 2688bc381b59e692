#pragma once
// The game's text settings files: WTF/Config.wtf and realmlist.wtf. Lines such
// as `SET locale "enUS"`; keys compared ignoring ASCII case.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "core/locale.h"

namespace tarnwick::core {

// The realmlist the game will use.
struct RealmlistFacts {
  // The realmlist file found; when none is, the first place looked at
  // (Data/<code>/realmlist.wtf).
  std::filesystem::path file;
  // The server the file sets; when it sets none, Config.wtf's realmlist setting.
  std::optional<std::string> host;
  // The file gave no host and Config.wtf was asked (whether or not it had one).
  bool host_from_config = false;
  // The last line of the file holding a bare host name without SET realmlist.
  std::optional<std::string> bare_host;
  bool file_exists = false;
  bool operator==(const RealmlistFacts&) const = default;
};

// "SET <key> <value>" (SET in any case, then one blank) → the key and the value
// with its surrounding double quotes removed; none for any other line.
std::optional<std::pair<std::string, std::string>> parse_set_line(std::string_view line);

// The value of the last SET line of the key with a non-empty value. Missing or
// unreadable files give none.
std::optional<std::string> read_set_value(const std::filesystem::path& file, std::string_view key);

// read_set_value of the client's WTF/Config.wtf.
std::optional<std::string> read_config_wtf_setting(const std::filesystem::path& client, std::string_view key);

// Rewrites WTF/Config.wtf (making WTF when missing) so that the key has the
// value: the first line of the key is replaced, later ones dropped, the rest
// kept byte for byte with the byte-order mark and line ends; a new setting goes
// at the end. Keys are letters, digits and '_'; values hold no double quote
// and no control character. Errors are Io.
Result<void> set_config_wtf_value(const std::filesystem::path& client, std::string_view key, std::string_view value);

// The locale the game plays: the locale archives when Data/common.MPQ is
// there, else the locale folders, guided by Config.wtf's locale setting.
std::optional<Locale> detect_client_locale(const std::filesystem::path& client);

// The realmlist of the client; none when its locale can't be told.
std::optional<RealmlistFacts> find_realmlist(const std::filesystem::path& client);

}  // namespace tarnwick::core
