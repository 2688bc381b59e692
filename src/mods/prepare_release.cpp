/*
 * Runs the first install stage without touching the client. It resolves the release for the
 * client's languages, fetches its files from kept copies or downloads, then inspects the archives
 * and runs the patch check. If the result is a bad-download error while some files came from kept
 * copies, those copies are fetched again once and the inspection is repeated. Addresses that
 * keep_release_files returns are erased from the downloads handed on with the report.
 */
#include "src/mods/prepare_release.h"

#include <algorithm>
#include <exception>

#include "core/mods/files.h"
#include "core/mods/locales.h"
#include "platform/log.h"
#include "src/errors.h"
#include "src/mods/put_release.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";

// The inner Result keeps a core error from the inspection or check apart from the outer string,
// which carries a caught exception.
struct Looked {
  core::Result<std::optional<ReleaseReport>> report;
};

// The inspection closure: the archives' facts, then the install plan and
// the analysis against the client's patches.
std::expected<Looked, std::string> run_release_inspection(const PrepareRelease& job, const ReleaseFiles& files,
                                                          std::optional<core::Locale> instead) {
  // An exception from the inspection, planning or check becomes its what() text instead of
  // escaping the blocking job.
  try {
    auto facts = core::mods::inspect_release_archives(job.client.folder, job.mod, job.release, downloaded_view(files),
                                                      instead, job.kept, job.cache_folder);
    if (!facts) return Looked{std::unexpected(std::move(facts.error()))};
    // No archive facts, or no check function, gives an empty report, not an error, so
    // PreparedRelease.conflicts ends up none.
    if (facts->empty() || !job.check) return Looked{std::optional<ReleaseReport>()};
    // A static empty list stands in when `job.list` is null, so the reference below stays valid.
    static const std::vector<core::mods::Mod> no_mods;
    const auto& list = job.list ? *job.list : no_mods;
    const auto alternatives = core::mods::find_alternative_mods(list, job.mod);
    const auto plan = core::mods::plan_release_install(job.client.folder, job.mod, job.release, alternatives, instead);
    return Looked{job.check(job.client.folder, list, job.mod, plan, *facts)};
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

std::expected<PreparedRelease, std::string> prepare_mod_release(PrepareRelease job, const ModJobSender& progress) {
  const fs::path& folder = job.client.folder;
  // The effective language choice is worked out once and passed to resolution and to both
  // inspections.
  const auto instead = core::mods::effective_instead(folder, job.mod, job.instead);
  auto resolved = resolve_release_for(folder, job.mod, job.release, instead);
  if (!resolved) return std::unexpected(error_chain_text(resolved.error()));
  const auto addresses = release_addresses(*resolved);

  // The first stage passes no known files, so everything comes from kept copies or fresh
  // downloads.
  auto fetched =
      fetch_release_files(addresses, {}, job.kept, job.mod.id, job.release.version, job.access, progress);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  auto& downloads = *fetched;

  // This step is sent before each inspection, so the progress line moves off the download step.
  progress.send(mod_step::LookingAtArchives{});
  auto looked = run_release_inspection(job, downloads.files, instead);
  if (!looked) return std::unexpected(std::move(looked.error()));

  std::vector<std::string> keep;
  // `keep` collects the addresses that were not served from kept copies, which are the fresh
  // downloads.
  for (const auto& address : addresses) {
    if (std::ranges::find(downloads.as_kept, address) == downloads.as_kept.end()) keep.push_back(address);
  }

  // A kept copy that proves bad is fetched once more, as the second stage does.
  if (!looked->report && !downloads.as_kept.empty() && is_bad_download_error(looked->report.error())) {
    TLOG_WARN(LOG, "The copies kept of {} {} are no good ({}): downloading them again", job.mod.name,
              job.release.version, error_chain_text(looked->report.error()));
    if (auto again = refetch_kept_copies(downloads, job.kept, job.mod.id, job.release.version, job.access, progress);
        !again) {
      return std::unexpected(std::move(again.error()));
    }
    // After the refetch every address has been downloaded afresh, so all of them go to
    // keep_release_files.
    keep = addresses;
    progress.send(mod_step::LookingAtArchives{});
    looked = run_release_inspection(job, downloads.files, instead);
    if (!looked) return std::unexpected(std::move(looked.error()));
  }
  // Any other report error ends the stage, including a second bad-download error after the
  // refetch.
  if (!looked->report) return std::unexpected(error_chain_text(looked->report.error()));

  for (const auto& address : keep_release_files(keep, downloads.files, job.kept, job.mod.id, job.release.version)) {
    downloads.files.erase(address);
  }
  return PreparedRelease{std::move(*looked->report), std::move(downloads.files)};
}

}  // namespace tarnwick
