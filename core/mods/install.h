#pragma once
// Installing one release of a mod into a client from downloads at hand:
// staged and checked before anything in the client changes, then files set
// aside, earlier files removed, the new ones moved in, the install recorded
// and the mod's Config.wtf settings applied. Nothing is rolled back after
// the checks; the staging folder is always removed.
#include <filesystem>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/locale.h"
#include "core/mods/list.h"
#include "core/mods/release_facts.h"

namespace tarnwick::core::mods {

// Mod, release and alternatives as listed. `anyway`: install although files
// belong to something else (they are set aside). Errors: NoLanguage,
// Foreign, Io, Undownloaded, UnknownArchive, the unpacking's errors,
// NotInRelease, Checksum, ConfigWrite.
Result<void> install_release(const std::filesystem::path& client, const Mod& mod, const Release& release,
                             const DownloadedFiles& downloads, const std::vector<const Mod*>& alternatives,
                             bool anyway, std::optional<Locale> instead);

}  // namespace tarnwick::core::mods
