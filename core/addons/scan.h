#pragma once
// Reading one game client's addons from disk: every folder of its
// `Interface/AddOns` with its `.toc` record, its marker and its changed files,
// and the inventory of the saved-settings files under its `WTF` folder.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/addons/marker.h"
#include "core/addons/toc.h"
#include "core/error.h"

namespace tarnwick::core {

namespace mpq {
struct LoadOrder;
}

// One folder of `Interface/AddOns`.
struct InstalledFolder {
  // The name as listed, as text (bytes that are not UTF-8 become U+FFFD).
  std::string name;
  // The name's bytes as listed, so that a folder whose name is not UTF-8 can
  // still be found, removed or replaced.
  std::string raw_name;
  // The folder's full path, built from the raw name.
  std::filesystem::path path;
  // Files changed since the marker was written (relative paths, byte order);
  // empty without a marker.
  std::vector<std::string> changed;
  // The folder's own `<name>.toc`, when it has one that could be read.
  std::optional<Toc> toc;
  // The marker, for a folder the launcher installed.
  std::optional<Marker> marker;
};

// Lower-cased addon name to the full paths of its saved-settings files
// (`<Addon>.lua`, `<Addon>.lua.bak`), each list sorted by path.
using SavedInventory = std::map<std::string, std::vector<std::filesystem::path>>;

struct AddonScan {
  // Sorted by lower-cased name; names equal in lower case keep listing order.
  std::vector<InstalledFolder> folders;
  // The client's archive index, set by the application from a finished patch
  // inspection; the scan leaves it empty.
  std::shared_ptr<const mpq::LoadOrder> archives;
  // Whether that index covers every archive of the client.
  bool complete = false;
  SavedInventory saved;
};

// The whole scan. Also removes staging folders that earlier installs left
// behind. Fails with Io only when the AddOns folder exists but can't be
// listed, when one of its entries can't be read (the AddOns path), or when an
// addon folder can't be listed (that folder's path).
Result<AddonScan> scan_addons(const std::filesystem::path& client);

// Removes the staging folders (`.tarnwick-…`) directly inside `folder` whose
// last write is at least an hour old. Never fails.
void remove_stale_staging(const std::filesystem::path& folder);

// The full paths of the folders directly inside `folder` (links to folders
// count), in listing order. Never fails: what can't be read is left out.
std::vector<std::filesystem::path> list_subfolders(const std::filesystem::path& folder);

// The key under which a name is sorted and looked up: full Unicode
// lower-casing.
std::string addon_sort_key(std::string_view name);

}  // namespace tarnwick::core
