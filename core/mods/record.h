#pragma once
// Recording an installed mod in the client marker, and deleting a path.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/clients/marker.h"
#include "core/error.h"
#include "core/locale.h"
#include "core/mods/list.h"

namespace tarnwick::core::mods {

// Sets the mod's entry in the client marker, replacing any entry it had:
// the release's version and address (with "{locale}" left in), whether its
// setup ran, the instead locale and the stamps of its files. Then deletes
// the older per-mod file `.tarnwick-<id>.toml`. Errors: Io, ConfigWrite.
Result<void> record_installed_mod(const std::filesystem::path& client, std::string_view mod_id, const Release& release,
                                  bool set_up, std::optional<Locale> instead, StampMap files);

// Deletes a file, a link (as the link) or a folder with everything in it,
// never following a link; a path that is already gone counts as deleted.
// Errors: Io with the path.
Result<void> remove_path(const std::filesystem::path& path);

}  // namespace tarnwick::core::mods
