/*
 * Works out which files of an installed addon folder differ from what its marker recorded. One
 * listing of the folder supplies each file's size and last-write time. A recorded file whose stamp
 * matches is taken as unchanged without being read; any other is hashed and compared with the
 * recorded SHA-256. The result holds recorded files that are missing or differ, plus listed files
 * the marker never recorded, sorted into one list.
 */
#include "core/addons/changes.h"

#include <algorithm>

#include "core/regular_file.h"

namespace tarnwick::core {
namespace {

// True when the size and last-write time the listing saw are those recorded,
// so that the file's content need not be read.
bool stamp_matches(const ListedFile& file, const Recorded& record) {
  // A record with no modification time, or a listing entry without a stamp, cannot be trusted on
  // its stamp alone, so the caller falls back to hashing the content.
  if (record.modified == 0 || !file.stamp) return false;
  return file.stamp->length == record.length && file.stamp->modified != 0 && file.stamp->modified == record.modified;
}

}  // namespace

std::vector<std::string> find_changed_files(const std::filesystem::path& folder, const Written& written) {
  // The write result is discarded on purpose, so a marker with no file records always yields an
  // empty list, whether or not completing it succeeded.
  if (written.files.empty()) {
    (void)write_addon_marker(folder, written.marker);
    return {};
  }
  auto listed = list_folder_stamps(folder);
  if (!listed) return {};
  std::vector<std::string> changed;
  for (const auto& [path, record] : written.files) {
    const auto found = listed->find(path);
    if (found == listed->end()) {
      changed.push_back(path);
      continue;
    }
    if (stamp_matches(found->second, record)) continue;
    auto digest = hash_regular_file(found->second.path);
    // A file that can no longer be hashed counts as changed, the same as one whose digest differs.
    if (!digest || *digest != record.sha256) changed.push_back(path);
  }
  // Files present on disk but absent from the marker are additions made since the install.
  for (const auto& [path, full] : *listed) {
    if (!written.files.contains(path)) changed.push_back(path);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

std::vector<std::string> find_changed_files(const std::filesystem::path& folder) {
  auto written = read_written_marker(folder);
  if (!written) return {};
  return find_changed_files(folder, *written);
}

}  // namespace tarnwick::core
