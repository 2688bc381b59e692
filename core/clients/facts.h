#pragma once
// What a client folder holds, as the Clients page shows it, and the edits of
// a client's files that are not settings: the memory flag of Wow.exe and
// deleting a language folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/client_torrent.h"
#include "core/clients/config_wtf.h"
#include "core/error.h"
#include "core/locale.h"

namespace tarnwick::core {

// Whether Wow.exe may use up to 4 GB of memory.
enum class LargeAddressAware : std::uint8_t { Off = 0, On = 1, Unknown = 2 };

struct ClientFacts {
  std::uint64_t size = 0;  // bytes of the files under the folder; links are not followed
  std::vector<Locale> locales;
  std::optional<Locale> locale;
  std::optional<RealmlistFacts> realmlist;  // none when the locale is none
  LargeAddressAware large_address_aware = LargeAddressAware::Unknown;
  std::optional<ClientTorrent> origin;  // the torrent the client marker notes
  bool operator==(const ClientFacts&) const = default;
};

// A snapshot of the client's facts. Only a client folder that can't be listed
// is an error (Io); every other unreadable part gives its empty value.
Result<ClientFacts> read_client_facts(const std::filesystem::path& client);

// The Large-Address-Aware bit of the program's bytes: Unknown without MZ and PE headers.
LargeAddressAware large_address_aware_of(std::string_view exe_bytes);

// Sets or clears the Large-Address-Aware bit of Wow.exe. Writes nothing when
// the bit already has that state. Errors: Io, NoHeaders.
Result<void> set_large_address_aware(const std::filesystem::path& exe, bool on);

// Removes the client's Data/<code> folder (a link: the link only). Errors:
// NoLocale (no such folder), PlayedLocale (the game plays it), Io.
Result<void> delete_client_language(const std::filesystem::path& client, Locale locale);

// The client's torrent as the marker notes it: none without an origin with a
// valid info hash (40 lower-case hexadecimal digits).
std::optional<ClientTorrent> read_client_origin(const std::filesystem::path& client);

// The folder the client's torrent downloads into: `client_path` (the client's
// path inside the torrent) counts how many levels to go up from the folder.
std::filesystem::path find_torrent_root(const std::filesystem::path& client, std::string_view client_path);

}  // namespace tarnwick::core
