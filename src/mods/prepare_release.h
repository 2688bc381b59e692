#pragma once
// The first stage of a mod install: the release downloaded (or read back
// from kept copies) and its MPQ archives looked at against the client's
// patches, without changing anything in the client.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clients/identity.h"
#include "core/locale.h"
#include "core/mods/list.h"
#include "core/mods/plan.h"
#include "core/mods/release_facts.h"
#include "src/mods/job.h"
#include "src/mods/prepared.h"
#include "src/mods/release_downloads.h"

namespace tarnwick {

// The analysis of a release against the client's patches: given the client
// folder, the whole mods list (for the owners of the client's files), the
// mod, what its install would place and replace, and its archives' facts.
// Runs on the blocking pool; the patch data it reads is shared read-only.
using ReleasePatchCheck = std::function<std::optional<ReleaseReport>(
    const std::filesystem::path& client, const std::vector<core::mods::Mod>& list, const core::mods::Mod& mod,
    const core::mods::InstallPlan& plan, const core::mods::ReleaseFacts& facts)>;

// What the first stage owns, fixed by its starter.
struct PrepareRelease {
  core::ClientIdentity client;
  core::mods::Mod mod;
  core::mods::Release release;  // as listed
  std::shared_ptr<const std::vector<core::mods::Mod>> list;
  std::optional<core::Locale> instead;
  ReleasePatchCheck check;  // the client's patch data inside
  std::filesystem::path cache_folder;
  std::optional<std::filesystem::path> kept;
  ReleaseAccess access;
};

// Runs the whole stage. Blocking (a job body on the blocking pool).
std::expected<PreparedRelease, std::string> prepare_mod_release(PrepareRelease job, const ModJobSender& progress);

}  // namespace tarnwick
