#pragma once
// The release manifest and the check for a newer version of the launcher.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "src/net/http.h"

namespace tarnwick {

// The launcher's own version.
inline constexpr std::string_view OWN_VERSION = "2.2.0";
// The key of this build's executable in a manifest's `binaries`.
inline constexpr std::string_view PLATFORM_KEY = "linux-x86_64";
// Where the manifest is published unless TARNWICK_RELEASE names another place.
inline constexpr std::string_view DEFAULT_RELEASE_ADDRESS = "https://tarnwick.github.io/release.json";

// One platform's executable in the manifest.
struct Binary {
  std::string url;
  std::string sha256;  // hexadecimal, compared without regard to case
  std::uint64_t size = 0;
  bool operator==(const Binary&) const = default;
};

// The manifest: the newest published version and its executables by platform key.
struct Release {
  std::string version;
  std::map<std::string, Binary> binaries;
};

// A newer published release, with this platform's executable when offered.
struct NewerRelease {
  std::string version;
  std::optional<Binary> executable;
  bool operator==(const NewerRelease&) const = default;
};

// Reads a manifest; of two `binaries` entries with one key the later is kept.
std::expected<Release, core::JsonError> read_release(std::string_view bytes);

// Whether the version text `candidate` is newer than `current`: the parts
// before the first "-", split at ".", compared as numbers; false when
// either text is no version.
bool is_newer_version(std::string_view candidate, std::string_view current);

// The manifest's address: TARNWICK_RELEASE as given when it is set and
// valid UTF-8, else the default.
std::string release_address();

// Refuses an address of another scheme than https before anything is sent:
// whatever comes over plain http could be swapped on the way, checksum
// included. (The client itself never follows a redirect from https to
// another scheme.) An address that does not parse is left to the client.
std::optional<net::HttpError> refuse_plain_address(std::string_view address);

// The check itself, blocking: fetches the manifest at `address` and gives
// the newer release, or none when the check failed (logged) or nothing newer
// is published.
std::optional<NewerRelease> find_newer_release(const WebClientSlot& client, const std::string& address);

}  // namespace tarnwick
