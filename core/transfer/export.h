#pragma once
// Writing an export: one zip holding the manifest `addons.toml` and the
// client's saved settings files, written beside the target and renamed over
// it only when complete.
#include <cstdint>
#include <filesystem>

#include "core/addons/scan.h"
#include "core/error.h"
#include "core/transfer/manifest.h"

namespace tarnwick::core {

struct ExportCounts {
  std::uint64_t addons = 0;  // addons listed, hand-installed ones included
  std::uint64_t files = 0;   // saved settings files written

  friend bool operator==(const ExportCounts&, const ExportCounts&) = default;
};

// The file the export is written to first: the target with its extension
// replaced by "zip.partial" (addons.zip -> addons.zip.partial, backup ->
// backup.zip.partial, list.bak -> list.zip.partial).
std::filesystem::path export_partial_path(const std::filesystem::path& target);

// Writes the export of the client's scan to `target`. On failure neither a
// partial file nor a new target is left and an old target is untouched,
// except when the final rename fails: the finished archive stays at the
// partial path.
Result<ExportCounts> write_export(const std::filesystem::path& client, const AddonScan& scan,
                                  const std::filesystem::path& target);

}  // namespace tarnwick::core
