/*
 * Builds an import preview from an export file. It reads the manifest, collects the saved settings
 * entries as sorted relative paths, and sorts each listed addon into one group. An addon whose
 * folders are all installed goes to already_here; one without a marker goes to manual; any other
 * is matched in the catalog, first by marker and then by folder set, and goes to to_install (each
 * entry once) or unavailable. Last it asks which of the saved files already exist in the client.
 */
#include "core/transfer/preview.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/addons/scan.h"
#include "core/saved_variables.h"
#include "core/text.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

// The folder names lower-cased and sorted bytewise, duplicates kept.
std::vector<std::string> folder_key_list(const std::vector<std::string>& names) {
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const auto& name : names) keys.push_back(addon_sort_key(name));
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> download_folder_names(const Download& download) {
  std::vector<std::string> names;
  for (const auto& folder : download.folders) names.push_back(folder.name);
  return names;
}

// The download an entry offers: the picked source's, else its first.
const Download* offered_download(const Entry& entry) {
  // An entry without downloads offers nothing; a picked source that matches no download falls back
  // to the first download.
  if (entry.downloads.empty()) return nullptr;
  if (entry.picked_source) {
    for (const auto& download : entry.downloads) {
      if (download.source == *entry.picked_source) return &download;
    }
  }
  return &entry.downloads.front();
}

const Entry* match_by_marker(const std::vector<Entry>& catalog, const Marker& marker) {
  // Every download of every entry is tried, not only the offered one; the first entry in catalog
  // order wins.
  for (const Entry& entry : catalog) {
    for (const Download& download : entry.downloads) {
      if (download.source == marker.source && download.name == marker.entry) return &entry;
    }
  }
  return nullptr;
}

const Entry* match_by_folders(const std::vector<Entry>& catalog, const std::vector<std::string>& folders) {
  // Sorted key lists ignore order but not count: folders {"A", "b"} match {"B", "a"}, but {"A",
  // "A"} never matches {"A"}. Only each entry's offered download is compared.
  const auto wanted = folder_key_list(folders);
  for (const Entry& entry : catalog) {
    const Download* download = offered_download(entry);
    if (download && folder_key_list(download_folder_names(*download)) == wanted) return &entry;
  }
  return nullptr;
}

}  // namespace

Result<ImportPreview> read_export(const fs::path& path, const fs::path& client, const AddonScan& scan,
                                  const std::vector<Entry>& catalog) {
  auto file = ExportFile::open(path);
  if (!file) return std::unexpected(file.error());
  auto manifest = read_manifest_entry(*file, path);
  if (!manifest) return std::unexpected(manifest.error());

  ImportPreview preview;
  preview.path = path;
  for (const ZipEntryInfo& entry : file->directory().entries) {
    // Entries that are not saved settings files, the manifest among them, are left out.
    if (auto relative = saved_file_of_entry(zip_entry_name(entry))) preview.saved_files.push_back(std::move(*relative));
  }
  std::sort(preview.saved_files.begin(), preview.saved_files.end());

  const auto installed = scanned_folder_names(scan);
  for (const Listed& listed : manifest->addons) {
    // An addon with an empty folder list counts as already here, since all_of over nothing is
    // true.
    const bool here = std::all_of(listed.folders.begin(), listed.folders.end(),
                                  [&](const std::string& folder) { return installed.contains(addon_sort_key(folder)); });
    if (here) {
      preview.already_here.push_back(listed);
      continue;
    }
    if (!listed.marker) {
      preview.manual.push_back(listed);
      continue;
    }
    const Entry* match = match_by_marker(catalog, *listed.marker);
    if (!match) match = match_by_folders(catalog, listed.folders);
    if (!match) {
      preview.unavailable.push_back(listed);
    } else if (std::find(preview.to_install.begin(), preview.to_install.end(), *match) == preview.to_install.end()) {
      preview.to_install.push_back(*match);
    }
  }

  preview.replacing = list_existing_saved_files(client, preview.saved_files);
  preview.manifest = std::move(*manifest);
  return preview;
}

}  // namespace tarnwick::core
