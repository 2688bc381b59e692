/*
 * Tracks which AddOns folders running jobs hold, by ASCII-lower-cased name, along with one
 * exclusive whole-folder hold for a repair. A job asks for its folders before it starts and
 * releases the same names when it ends. Named holds and the whole hold exclude each other: neither
 * is granted while the other exists.
 */
#include "src/addons/folder_lock.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Only ASCII A–Z are lowered and every other byte is kept, so "Foo" and "FOO" clash but non-ASCII
// case differences do not.
std::string fold(std::string_view name) {
  std::string folded(name);
  std::ranges::transform(folded, folded.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return folded;
}

}  // namespace

bool is_folder_held(const AddonFolderLock& lock, std::string_view name) {
  return lock.whole.has_value() || lock.held.contains(fold(name));
}

std::optional<FolderBusy> hold_folders(AddonFolderLock& lock, const std::vector<std::string>& names) {
  if (lock.whole) return FolderBusy{{}, lock.whole};
  FolderBusy busy;
  // Every name is checked before any is held, so a refused request holds nothing; a spelling
  // repeated in names is reported once.
  for (const auto& name : names) {
    if (lock.held.contains(fold(name)) && std::ranges::find(busy.folders, name) == busy.folders.end()) {
      busy.folders.push_back(name);
    }
  }
  if (!busy.folders.empty()) return busy;
  for (const auto& name : names) lock.held.insert(fold(name));
  return std::nullopt;
}

std::optional<FolderBusy> hold_all_folders(AddonFolderLock& lock, const std::string& folder) {
  if (lock.whole) return FolderBusy{{}, lock.whole};
  // A blocked repair gets every held name, folded and in set order.
  if (!lock.held.empty()) return FolderBusy{{lock.held.begin(), lock.held.end()}, std::nullopt};
  lock.whole = folder;
  return std::nullopt;
}

void release_folders(AddonFolderLock& lock, const std::vector<std::string>& names) {
  // Names are folded the same way as when held, so any ASCII spelling releases the hold.
  for (const auto& name : names) lock.held.erase(fold(name));
}

// Named holds are left as they are.
void release_all_folders(AddonFolderLock& lock) { lock.whole.reset(); }

}  // namespace tarnwick
