/*
 * Gathers what a client folder holds and makes the edits to a client's files that are not
 * settings. read_client_facts walks the whole folder with folder_size, then asks the locale,
 * realmlist, Wow.exe and marker helpers in turn; only a failure to list the top folder stops it.
 * set_large_address_aware reads Wow.exe, flips one bit of the byte at the headers' characteristics
 * offset and writes the file back atomically. delete_client_language refuses a locale the folder
 * lacks or the game plays before removing its folder. find_torrent_root climbs from the client
 * folder once per named level of the torrent path.
 */
#include "core/clients/facts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/atomic_write.h"
#include "core/client_folder.h"
#include "core/clients/marker.h"
#include "core/regular_file.h"
#include "core/write_lock.h"
#include "core/pe.h"

namespace tarnwick::core {
namespace {

// Wraps errno as a system error code, so it must be called straight after the failing call, before
// anything else can change errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// Adds up the listed sizes under `client` without following links. Fails only
// when the client folder itself can't be listed.
Result<std::uint64_t> folder_size(const std::filesystem::path& client) {
  std::uint64_t total = 0;
  // An explicit stack gives a depth-first walk without recursion, so deep trees cost heap, not
  // call stack; `top` is true only while the first folder is being opened.
  std::vector<std::filesystem::path> stack{client};
  bool top = true;
  while (!stack.empty()) {
    const std::filesystem::path folder = std::move(stack.back());
    stack.pop_back();
    // The handle is closed by closedir when `dir` leaves scope, which happens once per loop turn.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
      if (top) return std::unexpected(Error::io(client, last_error()));
      continue;  // an unreadable folder below is left out
    }
    top = false;
    // The folder's descriptor lets fstatat look names up relative to the open folder instead of
    // joining full paths.
    const int fd = ::dirfd(dir.get());
    for (;;) {
      errno = 0;
      // readdir gives null both at the end and on an error, and either stops this folder.
      const dirent* entry = ::readdir(dir.get());
      if (!entry) break;  // the end, or an error that ends this folder's listing
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      struct stat st {};
      // AT_SYMLINK_NOFOLLOW stats a link itself: a link to a folder is not S_ISDIR, so it is not
      // entered and adds only the link's own size. Entries that vanish or can't be stat'ed are
      // skipped.
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        stack.push_back(folder / std::filesystem::path(std::string(name)));
      } else {
        // Every non-folder entry counts its st_size: regular files, links and any other kind
        // alike.
        total += static_cast<std::uint64_t>(st.st_size);
      }
    }
  }
  return total;
}

// Exactly 40 characters of 0-9 and a-f; a digest in upper case, or one of any other length, is
// refused.
bool is_lower_hex_hash(std::string_view text) {
  return text.size() == 40 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// No offset means the headers were not found, giving Unknown; otherwise only the flag bit of that
// one byte decides On or Off.
LargeAddressAware large_address_aware_of(std::string_view exe_bytes) {
  const auto at = characteristics_offset(exe_bytes);
  if (!at) return LargeAddressAware::Unknown;
  return (static_cast<unsigned char>(exe_bytes[*at]) & LARGE_ADDRESS_AWARE_BIT) ? LargeAddressAware::On
                                                                                : LargeAddressAware::Off;
}

// Only folder_size can fail this call; an unreadable Wow.exe leaves large_address_aware at
// Unknown, and the other helpers return their own empty values.
Result<ClientFacts> read_client_facts(const std::filesystem::path& client) {
  ClientFacts facts;
  auto size = folder_size(client);
  if (!size) return std::unexpected(size.error());
  facts.size = *size;
  facts.locales = list_data_locales(client);
  facts.locale = detect_client_locale(client);
  facts.realmlist = find_realmlist(client);
  if (const auto bytes = read_regular_file(join_ignoring_case(client, "Wow.exe"))) {
    facts.large_address_aware = large_address_aware_of(*bytes);
  }
  facts.origin = read_client_origin(client);
  return facts;
}

Result<void> set_large_address_aware(const std::filesystem::path& exe, bool on) {
  // The lock stays held until return, covering the read, the change and the write.
  const auto lock = lock_file_writes(exe);
  auto bytes = read_regular_file(exe);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const auto at = characteristics_offset(*bytes);
  if (!at) return std::unexpected(Error::no_headers(exe));
  const auto old_low = static_cast<unsigned char>((*bytes)[*at]);
  // Setting ORs the bit in and clearing ANDs with its complement, so the other bits of the byte
  // are kept.
  const auto new_low =
      static_cast<unsigned char>(on ? old_low | LARGE_ADDRESS_AWARE_BIT : old_low & ~LARGE_ADDRESS_AWARE_BIT);
  // An unchanged byte means no write at all, so the file and its times stay as they were.
  if (new_low == old_low) return {};
  (*bytes)[*at] = static_cast<char>(new_low);
  return write_atomically(exe, *bytes);
}

Result<void> delete_client_language(const std::filesystem::path& client, Locale locale) {
  const auto locales = list_data_locales(client);
  // Only a locale that list_data_locales reports can be deleted; any other gives NoLocale.
  if (std::find(locales.begin(), locales.end(), locale) == locales.end()) {
    return std::unexpected(Error::no_locale(locale));
  }
  // When no locale can be detected the comparison is false, so deletion is allowed.
  if (detect_client_locale(client) == locale) return std::unexpected(Error::played_locale(locale));
  const std::filesystem::path folder = join_locale_data_folder(client, locale);
  // remove_all does not follow links: a linked language folder loses the link only.
  std::error_code ec;
  // The error_code overload reports failure through `ec` instead of throwing.
  std::filesystem::remove_all(folder, ec);
  if (ec) return std::unexpected(Error::io(folder, ec));
  return {};
}

std::optional<ClientTorrent> read_client_origin(const std::filesystem::path& client) {
  auto marker = read_client_marker(client);
  // A marker with no torrent, or one whose info hash is not 40 lower-case hex digits, gives no
  // origin at all.
  if (!marker.torrent || !is_lower_hex_hash(marker.torrent->info_hash)) return std::nullopt;
  ClientTorrent torrent;
  torrent.folder = find_torrent_root(client, marker.torrent->client);
  // The marker is a local copy, so its strings are moved out, not copied.
  torrent.name = std::move(marker.torrent->name);
  torrent.info_hash = std::move(marker.torrent->info_hash);
  torrent.source = std::move(marker.torrent->source);
  return torrent;
}

std::filesystem::path find_torrent_root(const std::filesystem::path& client, std::string_view client_path) {
  // Counts the non-empty parts between '/' separators, so repeated and trailing slashes add
  // nothing: "a//b/" gives 2 and "" gives 0.
  std::size_t parts = 0;
  for (std::size_t i = 0; i < client_path.size();) {
    const std::size_t slash = std::min(client_path.find('/', i), client_path.size());
    if (slash > i) ++parts;
    i = slash + 1;
  }
  // A trailing separator names no further level.
  std::filesystem::path folder = client.has_filename() ? client : client.parent_path();
  // For a client at /games/Pack/Wow with the torrent path "Pack/Wow", two steps up give /games.
  for (std::size_t i = 0; i < parts; ++i) {
    const std::filesystem::path up = folder.parent_path();
    // When the climb reaches the root before using up the parts, the client folder itself is
    // returned.
    if (up.empty() || up == folder) return client;
    folder = up;
  }
  return folder;
}

}  // namespace tarnwick::core
