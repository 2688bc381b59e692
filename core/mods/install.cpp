/*
 * Installs one release of a mod into a client folder. install_release resolves the mod and release
 * for the client's locales and plans which files to set aside or remove. It then stages every
 * download and checks each staged file's SHA-256 before the client changes. After those checks it
 * sets files aside, removes earlier files, moves the staged files to their targets, records the
 * install with file stamps and applies Config.wtf values. Staged maps each release path to a
 * staged file, and several paths may share one source; move_into_place counts those shares.
 */
#include "core/mods/install.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include <fmt/format.h>

#include "core/addons/install.h"
#include "core/archive/kind.h"
#include "core/archive/unpack.h"
#include "core/clients/config_wtf.h"
#include "core/mods/client_path.h"
#include "core/mods/foreign.h"
#include "core/mods/locales.h"
#include "core/mods/plan.h"
#include "core/mods/record.h"
#include "core/mods/removal.h"
#include "core/mods/set_aside.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "platform/log.h"
#include "platform/move.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view LOG = "tarnwick_core::mods";

// Wraps errno as a system error code; it must be called before any other call that could change
// errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// A plain download, written whole as the staged file.
Result<void> write_download(const fs::path& file, std::span<const std::uint8_t> bytes) {
  // O_EXCL fails when the name already exists and O_NOFOLLOW refuses a symbolic link as the final
  // component, so only a newly created file is written.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(Error::io(file, last_error()));
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop runs until every byte is written and
  // retries after EINTR. An empty span only creates the file.
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      // errno is captured before close, which could overwrite it.
      const auto ec = last_error();
      ::close(fd);
      return std::unexpected(Error::io(file, ec));
    }
    done += static_cast<std::size_t>(wrote);
  }
  // A failing close is reported as an I/O error, since it can surface a failed write.
  if (::close(fd) != 0) return std::unexpected(Error::io(file, last_error()));
  return {};
}

// A staged file copied over the target in one step, for a source that
// still feeds later paths.
Result<void> copy_over(const fs::path& source, const fs::path& target) {
  // The copy gets a sibling name and is then renamed over the target, so the target changes in one
  // step rather than being rewritten in place.
  fs::path copy = target;
  copy += ".tarnwick-copy";
  std::error_code ec;
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    if (::rename(copy.c_str(), target.c_str()) == 0) return {};
    ec = last_error();
  }
  // On a failed copy or rename the sibling copy is removed, and the error is reported against the
  // target.
  fs::remove(copy);
  return std::unexpected(Error::io(target, ec));
}

// For a plain download, every release path it carries maps to the same single staged file.
struct Staged {
  std::map<std::string, fs::path> sources;  // release path -> staged file
};

Result<Staged> stage_downloads(const fs::path& staging, const Release& release, const DownloadedFiles& downloads) {
  Staged staged;
  const auto expanded = expand_release_paths(release);
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    const ReleaseDownload& download = expanded[i];
    const auto found = downloads.find(download.url);
    // Every expanded address must be among the downloads, else Undownloaded.
    if (found == downloads.end()) return std::unexpected(Error::undownloaded(download.url));
    const fs::path folder = staging / fmt::format("{}", i);
    if (auto r = make_folders(folder); !r) return std::unexpected(std::move(r.error()));
    const fs::path root = release.inside ? folder / fs::path(*release.inside) : folder;
    const bool archive = sniff_archive(found->second).has_value();
    if (archive) {
      if (auto r = extract_archive(found->second, folder); !r) return std::unexpected(std::move(r.error()));
    } else {
      // A download that isn't an archive and carries no release paths fails as UnknownArchive.
      if (download.paths.empty()) return std::unexpected(Error::unknown_archive());
      if (auto r = write_download(folder / "download", found->second); !r) return std::unexpected(std::move(r.error()));
    }
    for (const auto& file : release.files) {
      // Only files this download carries are mapped, so each language's files come from that
      // language's download.
      if (std::ranges::find(download.paths, file.path) == download.paths.end()) continue;
      fs::path source = folder / "download";
      if (archive) {
        const auto mapped = release.from.find(file.path);
        source = root / fs::path(mapped != release.from.end() ? mapped->second : file.path);
      }
      // A path carried by two downloads takes the later download's file.
      staged.sources.insert_or_assign(file.path, std::move(source));
    }
  }
  return staged;
}

// Every staged file against its digest, before the client changes.
Result<void> check_staged(const Release& release, const Staged& staged) {
  // A file with no staged source, or whose hash can't be read, fails with NotInRelease naming the
  // path inside the download. A digest that differs from the listed one fails with Checksum naming
  // the release path.
  for (const auto& file : release.files) {
    const auto mapped = release.from.find(file.path);
    const std::string inner = mapped != release.from.end() ? mapped->second : file.path;
    const auto source = staged.sources.find(file.path);
    if (source == staged.sources.end()) return std::unexpected(Error::not_in_release(inner));
    auto digest = hash_regular_file(source->second);
    if (!digest) return std::unexpected(Error::not_in_release(inner));
    if (*digest != file.sha256) return std::unexpected(Error::checksum(file.path));
  }
  return {};
}

// uses counts the release paths sharing each staged source. Counting down as files are placed, the
// last use is moved and earlier ones are copied, so a shared file survives until its final target.
// Example: 0/download feeding a.lua and b.lua counts 2; a.lua is copied (1), b.lua is moved (0).
Result<void> move_into_place(const fs::path& client, const Mod& mod, const Release& release, const Staged& staged) {
  std::map<fs::path, int> uses;
  for (const auto& [path, source] : staged.sources) ++uses[source];
  for (const auto& file : release.files) {
    // at finds every path here because check_staged already failed on any release file without a
    // source.
    const fs::path& source = staged.sources.at(file.path);
    const bool last_use = --uses[source] == 0;
    const auto target = resolve_client_path(client, file.path);
    // A path that resolves outside the client folder stops the install.
    if (!target) return std::unexpected(Error::io(client / file.path, "not a path inside the client folder"));
    // The count was decremented before this skip, so a later path sharing the source still gets
    // the move on its last use.
    if (is_mod_setting(mod, file.path) && stat_followed(*target)) continue;  // the user's settings are kept
    if (auto r = make_folders(target->parent_path()); !r) return std::unexpected(std::move(r.error()));
    if (last_use) {
      // Data may link to another disk: a rename across file systems becomes a flushed copy.
      if (const auto ec = platform::move_file(source, *target)) return std::unexpected(Error::io(*target, ec));
    } else if (auto r = copy_over(source, *target); !r) {
      return r;
    }
  }
  return {};
}

// Each setting is written only when the held value differs ignoring ASCII case, or is absent. The
// first failed write stops the remaining settings.
Result<void> apply_config(const fs::path& client, const Mod& mod) {
  for (const auto& [name, value] : mod.config) {
    const auto held = read_config_wtf_setting(client, name);
    if (held && lower_ascii(*held) == lower_ascii(value)) continue;
    if (auto r = set_config_wtf_value(client, name, value); !r) return r;
  }
  return {};
}

}  // namespace

Result<void> install_release(const fs::path& client, const Mod& listed, const Release& listed_release,
                             const DownloadedFiles& downloads, const std::vector<const Mod*>& listed_alternatives,
                             bool anyway, std::optional<Locale> given) {
  // Foreign files are searched only when installing anyway; otherwise the plan gets an empty list.
  const auto foreign = anyway ? find_foreign_files(client, listed, listed_alternatives) : std::vector<std::string>{};
  const auto instead = effective_instead(client, listed, given);
  const ClientLocales locales = read_client_locales(client);
  const auto mod = localize_mod(listed, locales.played, locales.locales, instead);
  const auto release = localize_release(listed_release, locales.played, locales.locales, instead);
  // Localizing fails, for example, for a "{locale}" path in a client with no locales. Either
  // failure gives NoLanguage.
  if (!mod || !release) return std::unexpected(Error::no_language());
  const auto alternatives = localize_mods(listed_alternatives, client);
  const ReleaseFilePlan plan = plan_release_files(client, *mod, release->files, alternatives, foreign);
  // Without anyway, any file the plan would override refuses the install before anything is
  // staged.
  if (!anyway && !plan.overridden.empty()) return std::unexpected(Error::foreign(plan.overridden));

  // Up to check_staged only the staging folder is filled, so a missing download or bad digest
  // fails before any client file changes.
  auto staging = create_staging_folder_in(client, random_staging_name);
  if (!staging) return std::unexpected(std::move(staging.error()));
  auto staged = stage_downloads(staging->path(), *release, downloads);
  if (!staged) return std::unexpected(std::move(staged.error()));
  if (auto r = check_staged(*release, *staged); !r) return r;

  // From here a failure returns at once; steps that already ran stay as they are.
  if (auto r = set_aside_files(client, plan.set_aside); !r) return r;
  for (const auto& [removed, paths] : plan.removals) {
    if (auto r = remove_mod_files(client, removed, paths); !r) return r;
  }
  if (auto r = move_into_place(client, *mod, *release, *staged); !r) return r;

  // Stamps cover placed regular files only. Settings files, unresolvable or missing targets, and
  // files file_stamp can't stamp are left out.
  StampMap stamps;
  for (const auto& file : release->files) {
    if (is_mod_setting(*mod, file.path)) continue;
    const auto target = resolve_client_path(client, file.path);
    const auto st = target ? stat_followed(*target) : std::nullopt;
    if (!st || !S_ISREG(st->st_mode)) continue;
    if (const auto stamp = file_stamp(*st)) stamps.emplace(file.path, *stamp);
  }
  if (auto r = record_installed_mod(client, mod->id, *release, release->setup.empty(), instead, std::move(stamps)); !r) {
    return r;
  }
  // Config.wtf values come after the record, so a failed write returns an error with the files
  // already placed and recorded.
  if (auto r = apply_config(client, *mod); !r) return r;
  TLOG_INFO(LOG, "Installed {} {} in {}", mod->name, release->version, path_text(client));
  return {};
}

}  // namespace tarnwick::core::mods
