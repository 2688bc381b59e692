/*
 * Decides whether a folder holds a supported client. The folder is resolved to its canonical path,
 * must contain a regular Wow.exe (matched ignoring case), and that file's version record must read
 * 3.3.5. Only then is the identity filled, with the played locale and the icon decoded from the
 * same bytes already read.
 */
#include "core/clients/identity.h"

#include <sys/stat.h>

#include "core/client_folder.h"
#include "core/clients/config_wtf.h"
#include "core/regular_file.h"

namespace tarnwick::core {

Result<ClientIdentity> identify_client(const std::filesystem::path& folder) {
  std::error_code ec;
  // canonical resolves links and needs the path to exist: a missing path or a non-folder part
  // gives NotAClient, and any other failure gives Io.
  std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
      return std::unexpected(Error::not_a_client(folder));
    return std::unexpected(Error::io(folder, ec));
  }
  std::filesystem::path exe = join_ignoring_case(canonical, "Wow.exe");
  struct stat st {};
  // stat follows links, so a link to a regular Wow.exe passes; a folder with that name does not.
  if (::stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(Error::not_a_client(canonical));

  const auto bytes = read_regular_file(exe);
  if (!bytes) return std::unexpected(bytes.error());
  const auto version = find_version_record(*bytes);
  if (!version) return std::unexpected(Error::unknown_version(exe));
  // Only major, minor and patch are checked, so any build of 3.3.5 is accepted.
  if (version->major != 3 || version->minor != 3 || version->patch != 5) {
    return std::unexpected(Error::unsupported_version(*version));
  }
  ClientIdentity identity;
  identity.locale = detect_client_locale(canonical);
  identity.icon = read_exe_icon(*bytes);
  identity.version = *version;
  // `canonical` is moved only now, because detect_client_locale above still reads it.
  identity.folder = std::move(canonical);
  identity.exe = std::move(exe);
  return identity;
}

}  // namespace tarnwick::core
