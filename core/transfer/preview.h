#pragma once
// Reading an export before anything is written: its manifest, the saved
// settings files it carries, what each listed addon would become in this
// client, and which files would replace ones already here.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/addons/scan.h"
#include "core/catalog.h"
#include "core/error.h"
#include "core/transfer/export_file.h"
#include "core/transfer/manifest.h"

namespace tarnwick::core {

struct ImportPreview {
  std::filesystem::path path;  // the export file
  ExportManifest manifest;
  // Relative to the client folder, as the entry names write them, sorted.
  std::vector<std::filesystem::path> saved_files;
  std::vector<Entry> to_install;  // each at most once, in the order first matched
  std::vector<Listed> already_here;
  std::vector<Listed> unavailable;  // with a marker the catalog no longer offers
  std::vector<Listed> manual;       // without a marker, not here
  std::vector<std::filesystem::path> replacing;  // members of saved_files whose place holds something

  friend bool operator==(const ImportPreview&, const ImportPreview&) = default;
};

// Reads the export at `path` against the client folder, its last scan (only
// folder names are used) and the catalog's entries. Writes nothing.
Result<ImportPreview> read_export(const std::filesystem::path& path, const std::filesystem::path& client,
                                  const AddonScan& scan, const std::vector<Entry>& catalog);

}  // namespace tarnwick::core
