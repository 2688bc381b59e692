/*
 * Runs the second install stage and holds helpers the first stage shares: release resolution by
 * the client's languages, download addresses, the bad-download classification and the marker
 * update. put_mod_release resolves the release and fetches files, taking in the `known` files. It
 * then installs and retries once with fresh downloads when kept copies prove bad. Next it passes
 * fresh downloads to keep_release_files, runs the mod's setup, and finally records the install.
 * Each failure ends the stage with its text, and the later steps don't run.
 */
#include "src/mods/put_release.h"

#include <algorithm>
#include <exception>

#include "core/clients/marker.h"
#include "core/mods/install.h"
#include "core/mods/locales.h"
#include "core/mods/record.h"
#include "platform/log.h"
#include "src/errors.h"
#include "src/mods/setup_run.h"

namespace tarnwick {

namespace fs = std::filesystem;
using core::ErrorKind;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

// One install on the downloads at hand; an exception becomes its text.
std::expected<core::Result<void>, std::string> run_release_install(const PutRelease& job, const ReleaseFiles& files,
                                                                   std::optional<core::Locale> instead) {
  try {
    // install_release takes pointers, which point into job.alternatives and stay valid for the
    // call.
    std::vector<const core::mods::Mod*> alternatives;
    for (const auto& mod : job.alternatives) alternatives.push_back(&mod);
    return core::mods::install_release(job.client.folder, job.mod, job.release, downloaded_view(files),
                                       alternatives, job.anyway, instead);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

core::Result<core::mods::Release> resolve_release_for(const fs::path& client, const core::mods::Mod& mod,
                                                      const core::mods::Release& release,
                                                      std::optional<core::Locale> instead) {
  const auto locales = core::mods::read_client_locales(client);
  const auto chosen = core::mods::effective_instead(client, mod, instead);
  // Localization is given the played locale, the client's installed locales and the effective
  // choice.
  auto resolved = core::mods::localize_release(release, locales.played, locales.locales, chosen);
  // A release that brings nothing for these languages can't serve them either.
  if (!resolved || (resolved->files.empty() && resolved->languages.empty())) {
    return std::unexpected(core::Error::no_language());
  }
  return std::move(*resolved);
}

std::vector<std::string> release_addresses(const core::mods::Release& resolved) {
  std::vector<std::string> addresses;
  // One release can expand to several downloads. Only their addresses are kept, moved out of the
  // expanded list.
  for (auto& download : core::mods::expand_release_paths(resolved)) addresses.push_back(std::move(download.url));
  return addresses;
}

bool is_bad_download_error(const core::Error& error) {
  // Only these kinds count as a bad copy that is worth downloading again. Every other error is
  // final for the stage.
  switch (error.kind) {
    case ErrorKind::UnknownArchive:
    case ErrorKind::Zip:
    case ErrorKind::SevenZip:
    case ErrorKind::Rar:
    case ErrorKind::UnsafeEntry:
    case ErrorKind::Checksum:
    case ErrorKind::NotInRelease:
      return true;
    default:
      return false;
  }
}

core::Result<void> run_mod_marker_update(const fs::path& client, const core::mods::Mod& mod,
                                         const core::mods::Release& release) {
  const auto marker = core::read_mod_marker(client, mod.id);
  core::StampMap files;
  // The stamp map is carried over only when the marker already records this version. A new version
  // starts with an empty map, while the language choice is kept from any marker.
  if (marker && marker->version == release.version) files = marker->files;
  const auto instead = marker ? marker->instead : std::nullopt;
  return core::mods::record_installed_mod(client, mod.id, release, true, instead, std::move(files));
}

std::expected<void, std::string> put_mod_release(PutRelease job, const ModJobSender& progress,
                                                 const std::function<bool()>& stop) {
  const fs::path& folder = job.client.folder;
  const auto instead = core::mods::effective_instead(folder, job.mod, job.instead);
  auto resolved = resolve_release_for(folder, job.mod, job.release, instead);
  if (!resolved) return std::unexpected(error_chain_text(resolved.error()));
  const auto addresses = release_addresses(*resolved);

  // `known` holds the files the first stage handed over, so those addresses are not fetched again.
  auto fetched = fetch_release_files(addresses, std::move(job.known), job.kept, job.mod.id, job.release.version,
                                     job.access, progress);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  auto& downloads = *fetched;

  progress.send(mod_step::PuttingFiles{});
  auto installed = run_release_install(job, downloads.files, instead);
  if (!installed) return std::unexpected(std::move(installed.error()));

  std::vector<std::string> keep;
  for (const auto& address : addresses) {
    if (std::ranges::find(downloads.as_kept, address) == downloads.as_kept.end()) keep.push_back(address);
  }

  // The refetch path is taken only when some files came from kept copies and the error kind is a
  // bad download. Otherwise the error ends the stage.
  if (!*installed) {
    const auto& error = installed->error();
    if (downloads.as_kept.empty() || !is_bad_download_error(error)) {
      return std::unexpected(error_chain_text(error));
    }
    TLOG_WARN(LOG, "The copies kept of {} {} are no good ({}): downloading them again", job.mod.name,
              job.release.version, error_chain_text(error));
    if (auto again = refetch_kept_copies(downloads, job.kept, job.mod.id, job.release.version, job.access, progress);
        !again) {
      return std::unexpected(std::move(again.error()));
    }
    // All addresses were downloaded afresh, so all of them are offered to keep_release_files.
    keep = addresses;
    progress.send(mod_step::PuttingFiles{});
    installed = run_release_install(job, downloads.files, instead);
    if (!installed) return std::unexpected(std::move(installed.error()));
    // A second install failure is final; there is no third attempt.
    if (!*installed) return std::unexpected(error_chain_text(installed->error()));
  }

  // Unlike the first stage, the addresses returned here are not used, because the downloads are
  // released right after.
  keep_release_files(keep, downloads.files, job.kept, job.mod.id, job.release.version);
  downloads.files.clear();

  // The setup runs only once the files are placed, and it receives `stop` so it can be
  // interrupted.
  if (auto setup = run_mod_setup(job.client, job.launch, *resolved, progress, stop); !setup) {
    return std::unexpected(std::move(setup.error()));
  }
  // The install is recorded only after the setup succeeded, so a failed setup leaves the marker as
  // it was.
  if (auto recorded = run_mod_marker_update(folder, job.mod, job.release); !recorded) {
    return std::unexpected(error_chain_text(recorded.error()));
  }
  return {};
}

}  // namespace tarnwick
