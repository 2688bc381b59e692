/*
 * Finds a recorded mod's status in a client. check_mod_files reads the mod's marker entry, finds
 * the release it names and lets compare_release_files sort that release's files into missing,
 * changed and intact; intact files get a size and modification-time stamp when possible, so a
 * later check can skip hashing them. Setup steps and Config.wtf settings add further problems, and
 * new stamps can be written back into the marker.
 */
#include "core/mods/check.h"

#include <algorithm>

#include "core/clients/config_wtf.h"
#include "core/digest.h"
#include "core/mods/client_path.h"
#include "core/mods/removal.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view LOG = "tarnwick_core::mods";

void note_files(const fs::path& client, const Mod& mod, const ModMarker& read, const StampMap& stamps) {
  // A failure to update the marker is only logged, so the returned status never depends on noting
  // stamps.
  auto r = update_client_marker(client, [&](ClientMarker& marker) {
    auto entry = marker.mods.find(mod.id);
    // Another install may have replaced the entry meanwhile: its stamps aren't ours.
    if (entry != marker.mods.end() && entry->second.version == read.version && entry->second.url == read.url) {
      entry->second.files = stamps;
    }
  });
  if (!r) TLOG_WARN(LOG, "Could not note the files of {}: {}", mod.name, core_error_display(r.error()));
}

std::vector<problem::Setting> config_differences(const fs::path& client, const Mod& mod) {
  std::vector<problem::Setting> out;
  for (const auto& [name, needed] : mod.config) {
    const auto held = read_config_wtf_setting(client, name);
    // A setting that can't be read is skipped; values compare without ASCII case.
    if (!held || lower_ascii(*held) == lower_ascii(needed)) continue;
    out.push_back({name, *held, needed});
  }
  return out;
}

}  // namespace

FileComparison compare_release_files(const fs::path& client, const std::vector<std::string>& skip,
                                     const std::vector<FilePair>& files, const StampMap* recorded,
                                     const std::function<void(std::uint64_t)>& progress) {
  FileComparison out;
  for (const auto& file : files) {
    if (std::ranges::find(skip, file.path) != skip.end()) continue;
    const auto resolved = resolve_client_path(client, file.path);
    std::optional<Stamp> stamp;
    if (resolved) {
      if (const auto st = stat_followed(*resolved); st && S_ISREG(st->st_mode)) stamp = file_stamp(*st);
    }
    if (stamp && recorded) {
      const auto known = recorded->find(file.path);
      // When the stamp equals the recorded one, the file counts as intact unread, and its stamp is
      // kept for the next check.
      if (known != recorded->end() && known->second == *stamp) {
        out.stamps.emplace(file.path, *stamp);
        continue;
      }
    }
    std::optional<std::string> bytes;
    if (resolved) {
      if (auto read = read_regular_file(*resolved)) bytes = std::move(*read);
    }
    if (!bytes) {
      out.missing.push_back(file.path);
      continue;
    }
    progress(bytes->size());
    if (sha256_hex(*bytes) == file.sha256) {
      // A matching file that couldn't be stamped is intact but absent from the stamps, so it is
      // hashed again next time.
      if (stamp) out.stamps.emplace(file.path, *stamp);
    } else {
      out.changed.push_back(file.path);
    }
  }
  return out;
}

std::optional<Status> check_mod_files(const fs::path& client, const Mod& mod, const std::vector<Mod>& alternatives,
                                      CheckOptions& options) {
  // A recorded mod is present: the marker read answers both questions.
  const auto marker = read_mod_marker(client, mod.id);
  if (!marker) {
    // Without a marker entry the version is unknown, so a mod found present another way gets
    // Unchecked instead of a file comparison.
    if (!is_mod_present(client, mod, alternatives)) return std::nullopt;
    return Status{std::nullopt, {problem::Unchecked{}}};
  }

  Status status{marker->version, {}};
  const auto release = std::ranges::find(mod.releases, marker->version, &Release::version);
  if (release == mod.releases.end()) {
    status.problems.push_back(problem::Unlisted{marker->version});
  } else {
    const auto comparison = compare_release_files(client, mod.settings, release->files,
                                                  options.hash_all ? nullptr : &marker->files, options.progress);
    // Stamps are written back only when they differ, sparing a marker update when nothing changed.
    if (options.note_files && comparison.stamps != marker->files) note_files(client, mod, *marker, comparison.stamps);
    if (!comparison.missing.empty()) status.problems.push_back(problem::Missing{comparison.missing});
    if (!comparison.changed.empty()) status.problems.push_back(problem::Changed{comparison.changed});
    std::vector<std::string> not_set_up;
    for (const auto& step : release->setup) {
      // While the marker says setup never ran, every step's output counts as not set up even if it
      // exists.
      if (!marker->set_up || !exists_in_client(client, step.creates)) not_set_up.push_back(step.creates);
    }
    if (!not_set_up.empty()) status.problems.push_back(problem::NotSetUp{std::move(not_set_up)});
  }
  if (auto settings = config_differences(client, mod); !settings.empty()) {
    status.problems.push_back(problem::Config{std::move(settings)});
  }
  return status;
}

}  // namespace tarnwick::core::mods
