#pragma once
// Telling whether a folder holds a supported 3.3.5a client.
#include <filesystem>
#include <optional>

#include "core/client_version.h"
#include "core/error.h"
#include "core/locale.h"
#include "core/pe.h"

namespace tarnwick::core {

struct ClientIdentity {
  std::filesystem::path folder;      // absolute, links resolved
  std::filesystem::path exe;         // Wow.exe as spelled on disk
  std::optional<ClientIcon> icon;    // none when it can't be decoded
  Version version;                   // always 3.3.5, any build
  std::optional<Locale> locale;      // the locale the game plays
  bool operator==(const ClientIdentity&) const = default;
};

// The identity of the client in `folder`, or why it is not a usable client:
// NotAClient (no folder, or no Wow.exe file in it), Io, UnknownVersion (no
// version record in Wow.exe), UnsupportedVersion (not 3.3.5). Reads only.
Result<ClientIdentity> identify_client(const std::filesystem::path& folder);

}  // namespace tarnwick::core
