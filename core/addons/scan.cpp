/*
 * Builds an AddonScan for one client from what is on disk. scan_addons first clears stale staging
 * folders, then lists the AddOns folder and passes each entry that resolves to a folder to
 * scan_folder, which finds and parses the folder's own toc, reads its marker and compares files
 * against the recorded fingerprints. The folders are then reordered by sort key, and scan_saved
 * walks the WTF tree for saved-settings files. Every listing uses opendir/readdir through
 * next_entry, which clears errno before each read so that the end of a listing can be told apart
 * from a read error.
 */
#include "core/addons/scan.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "core/addons/changes.h"
#include "core/client_folder.h"
#include "core/regular_file.h"
#include "core/remove_folder.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core {
namespace {

constexpr std::string_view LOG_TARGET = "tarnwick::addons";
constexpr std::string_view STAGING_PREFIX = ".tarnwick-";
// One hour. A folder is stale when it was last written exactly 3600 s ago and its nanoseconds are
// not later than now's, or when it is older than that.
constexpr std::int64_t STALE_AFTER_SECONDS = 3600;

std::error_code last_error() { return {errno, std::system_category()}; }

using Dir = std::unique_ptr<DIR, int (*)(DIR*)>;

// closedir runs when the Dir goes out of scope, so early returns close the handle.
Dir open_dir(const std::filesystem::path& folder) { return Dir(::opendir(folder.c_str()), ::closedir); }

// The next entry other than "." and ".."; none at the end or on a read error
// (then errno is set).
const dirent* next_entry(DIR* dir) {
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, and
    // scan_addons depends on that.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) return nullptr;
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") return entry;
  }
}

bool ends_with_toc(std::string_view name) {
  // A cheap ASCII filter ("Foo.TOC" passes) that runs before the costlier Unicode lower-casing in
  // scan_folder.
  return name.size() >= 4 && lower_ascii(name.substr(name.size() - 4)) == ".toc";
}

Result<InstalledFolder> scan_folder(std::filesystem::path path, std::string raw_name, std::string name) {
  InstalledFolder folder;
  folder.name = std::move(name);
  folder.raw_name = std::move(raw_name);
  folder.path = std::move(path);
  {
    Dir dir = open_dir(folder.path);
    if (!dir) return std::unexpected(Error::io(folder.path, last_error()));
    // The toc must carry the folder's name, compared by addon_sort_key on both sides, so folder
    // "MyAddon" matches "myaddon.TOC".
    const std::string wanted = addon_sort_key(folder.name) + ".toc";
    while (const dirent* entry = next_entry(dir.get())) {
      const std::string_view raw(entry->d_name);
      // Only a name ending in ".toc" can lower-case to one.
      if (!ends_with_toc(raw)) continue;
      if (addon_sort_key(lossy_utf8(raw)) != wanted) continue;
      if (auto content = read_regular_file(folder.path / std::filesystem::path(std::string(raw)))) {
        folder.toc = parse_toc(*content);
      }
      // The search stops at the first matching name even if reading it failed; toc then stays
      // empty and no later match is tried.
      break;
    }
  }
  MarkerRead marker = read_marker_file(folder.path);
  folder.marker = std::move(marker.marker);
  // Changed files are computed only when both the marker and the full record parse; a bad files
  // record leaves changed empty.
  if (folder.marker && marker.written) folder.changed = find_changed_files(folder.path, *marker.written);
  return folder;
}

// The addon a saved-settings file name belongs to, as the inventory spells it.
std::optional<std::string_view> saved_name(std::string_view name) {
  const std::string lower = lower_ascii(name);
  // The suffix is matched in ASCII lower case but cut from the original spelling:
  // "MyAddon.LUA.bak" gives "MyAddon".
  if (lower.ends_with(".lua.bak")) return name.substr(0, name.size() - 8);
  if (lower.ends_with(".lua")) return name.substr(0, name.size() - 4);
  return std::nullopt;
}

void collect_saved(const std::filesystem::path& folder, SavedInventory& saved) {
  Dir dir = open_dir(folder);
  if (!dir) return;
  while (const dirent* entry = next_entry(dir.get())) {
    const std::string_view raw(entry->d_name);
    const std::string name = lossy_utf8(raw);
    const auto addon = saved_name(name);
    // A file named just ".lua" would give an empty name and is skipped.
    if (!addon || addon->empty()) continue;
    saved[addon_sort_key(*addon)].push_back(folder / std::filesystem::path(std::string(raw)));
  }
}

bool named(const std::filesystem::path& path, std::string_view name) {
  return equal_ignoring_ascii_case(path.filename().native(), name);
}

// Collects from WTF/Account/<a>/SavedVariables and WTF/Account/<a>/<b>/<c>/SavedVariables. Folder
// names match ignoring ASCII case, and missing folders simply yield nothing.
SavedInventory scan_saved(const std::filesystem::path& client) {
  SavedInventory saved;
  const std::filesystem::path wtf = join_ignoring_case(client, "WTF");
  for (const auto& root : list_subfolders(wtf)) {
    if (!named(root, "Account")) continue;
    for (const auto& account : list_subfolders(root)) {
      for (const auto& sub : list_subfolders(account)) {
        if (named(sub, "SavedVariables")) {
          collect_saved(sub, saved);
          continue;
        }
        for (const auto& character : list_subfolders(sub)) {
          for (const auto& folder : list_subfolders(character)) {
            if (named(folder, "SavedVariables")) collect_saved(folder, saved);
          }
        }
      }
    }
  }
  // Sorting here keeps each list independent of directory listing order.
  for (auto& [key, paths] : saved) std::sort(paths.begin(), paths.end());
  return saved;
}

}  // namespace

std::string addon_sort_key(std::string_view name) { return lower_unicode(name); }

std::vector<std::filesystem::path> list_subfolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  Dir dir = open_dir(folder);
  if (!dir) return found;
  while (const dirent* entry = next_entry(dir.get())) {
    std::filesystem::path full = folder / std::filesystem::path(std::string(entry->d_name));
    struct stat st{};
    // stat follows links, so a link to a folder counts; entries stat cannot read are dropped.
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) found.push_back(std::move(full));
  }
  return found;
}

void remove_stale_staging(const std::filesystem::path& folder) {
  Dir dir = open_dir(folder);
  if (!dir) return;
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::vector<std::filesystem::path> stale;
  while (const dirent* entry = next_entry(dir.get())) {
    const std::string_view raw(entry->d_name);
    if (!raw.starts_with(STAGING_PREFIX)) continue;
    const std::filesystem::path full = folder / std::filesystem::path(std::string(raw));
    struct stat st{};
    // lstat means a link that carries the prefix is never followed or removed; only real folders
    // are candidates.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const struct timespec& written = st.st_mtim;
    // Age in whole nanoseconds would overflow for absurd times; compare the
    // seconds first and use the nanoseconds only to break a tie.
    const bool in_future =
        written.tv_sec > now.tv_sec || (written.tv_sec == now.tv_sec && written.tv_nsec > now.tv_nsec);
    if (in_future) continue;
    const std::int64_t age_seconds = static_cast<std::int64_t>(now.tv_sec) - written.tv_sec;
    const bool old_enough =
        age_seconds > STALE_AFTER_SECONDS || (age_seconds == STALE_AFTER_SECONDS && now.tv_nsec >= written.tv_nsec);
    if (old_enough) stale.push_back(full);
  }
  // The listing is closed before anything is removed, so the directory is not changed while it is
  // being read.
  dir.reset();
  for (const auto& path : stale) {
    if (const std::error_code ec = remove_own_folder(path)) {
      TLOG_WARN(LOG_TARGET, "Could not remove the left-over staging folder {}: {}", path_text(path), ec.message());
    } else {
      TLOG_INFO(LOG_TARGET, "Removed the left-over staging folder {}", path_text(path));
    }
  }
}

Result<AddonScan> scan_addons(const std::filesystem::path& client) {
  const std::filesystem::path addons = join_addons_folder(client);
  // The cleanup only logs its failures and never stops the scan.
  remove_stale_staging(addons);
  remove_stale_staging(client);

  AddonScan scan;
  Dir dir = open_dir(addons);
  // A missing AddOns folder is not an error: the scan then has no folders but still gathers saved
  // settings.
  if (!dir && errno != ENOENT) return std::unexpected(Error::io(addons, last_error()));
  if (dir) {
    std::vector<std::string> keys;
    for (;;) {
      const dirent* entry = next_entry(dir.get());
      if (entry == nullptr) {
        // A readdir failure aborts the whole scan; it does not merely end the listing.
        if (errno != 0) return std::unexpected(Error::io(addons, last_error()));
        break;
      }
      std::string raw(entry->d_name);
      std::string name = lossy_utf8(raw);
      // Staging folders start with '.', so they are never scanned as addons.
      if (name.starts_with('.')) continue;
      std::filesystem::path full = addons / std::filesystem::path(raw);
      struct stat st{};
      if (::stat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      auto folder = scan_folder(std::move(full), std::move(raw), std::move(name));
      // One addon folder that cannot be listed fails the entire scan.
      if (!folder) return std::unexpected(folder.error());
      scan.folders.push_back(std::move(*folder));
    }
    std::vector<std::size_t> order(scan.folders.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = i;
      keys.push_back(addon_sort_key(scan.folders[i].name));
    }
    // An index sort over keys computed once. Being stable, it keeps names that are equal in lower
    // case, such as "Foo" and "foo", in listing order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<InstalledFolder> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) sorted.push_back(std::move(scan.folders[i]));
    scan.folders = std::move(sorted);
    dir.reset();
  }

  scan.saved = scan_saved(client);
  return scan;
}

}  // namespace tarnwick::core
