/*
 * Writes a mod's install record into the client marker, and deletes paths that may be files, links
 * or folders. record_installed_mod updates the marker before removing the older per-mod file. A
 * failed marker write therefore returns early and leaves the older record in place.
 */
#include "core/mods/record.h"

namespace tarnwick::core::mods {

Result<void> record_installed_mod(const std::filesystem::path& client, std::string_view mod_id, const Release& release,
                                  bool set_up, std::optional<Locale> instead, StampMap files) {
  ModMarker entry{release.version, release.url, set_up, instead, std::move(files)};
  const std::string id(mod_id);
  // insert_or_assign drops any previous entry for the id entirely.
  if (auto r = update_client_marker(client, [&](ClientMarker& m) { m.mods.insert_or_assign(id, std::move(entry)); });
      !r) {
    return r;
  }
  const auto older = per_mod_marker_file(client, mod_id);
  // When there is no older per-mod path, the call succeeds with nothing to delete.
  return older ? remove_path(*older) : Result<void>{};
}

Result<void> remove_path(const std::filesystem::path& path) {
  std::error_code ec;
  // remove_all deletes a link as the link and never descends through one.
  std::filesystem::remove_all(path, ec);
  // A path that is already missing counts as success.
  if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(Error::io(path, ec));
  return {};
}

}  // namespace tarnwick::core::mods
