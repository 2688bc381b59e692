#pragma once
// The second stage of a mod install: the release's downloads gathered, the
// release installed (once more after fresh downloads when kept copies prove
// bad), the downloads kept, its setup run and the mod recorded as set up.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/clients/identity.h"
#include "core/error.h"
#include "core/locale.h"
#include "core/mods/list.h"
#include "src/config.h"
#include "src/mods/job.h"
#include "src/mods/release_downloads.h"

namespace tarnwick {

// What the second stage owns, fixed by its starter.
struct PutRelease {
  core::mods::Mod mod;
  core::ClientIdentity client;
  std::optional<std::filesystem::path> kept;  // the kept-copies folder
  core::mods::Release release;                // as listed
  std::vector<core::mods::Mod> alternatives;
  Launch launch;
  ReleaseAccess access;
  ReleaseFiles known;  // what the first stage left in memory
  bool anyway = false;
  std::optional<core::Locale> instead;
};

// The release as the client takes it: its played locale and Data locales,
// and `instead` (else the one its marker records) when the client lacks one
// of the mod's languages. NoLanguage when the release can't serve it.
core::Result<core::mods::Release> resolve_release_for(const std::filesystem::path& client,
                                                      const core::mods::Mod& mod,
                                                      const core::mods::Release& release,
                                                      std::optional<core::Locale> instead);

// The download addresses of a resolved release, in order.
std::vector<std::string> release_addresses(const core::mods::Release& resolved);

// Runs the whole stage; gives success or the error text. Blocking (a job
// body on the blocking pool). `stop` ends a running setup program.
std::expected<void, std::string> put_mod_release(PutRelease job, const ModJobSender& progress,
                                                 const std::function<bool()>& stop = {});

// Records the mod as set up: the stamps the install recorded when its marker
// still names this release's version, the marker's instead locale.
core::Result<void> run_mod_marker_update(const std::filesystem::path& client, const core::mods::Mod& mod,
                                         const core::mods::Release& release);

// Whether an install error says that the downloads themselves are bad.
bool is_bad_download_error(const core::Error& error);

}  // namespace tarnwick
