// Fuzz target: bytes are read as an addon export, the way the import preview
// reads one: the zip directory, the manifest entry (its size capped) and each
// entry's name as a saved settings file. A saved settings path must be
// relative, of 5 or 7 parts, none of them "." or ".."; a manifest that reads
// must write and read back to itself. The bytes are also read as manifest
// text on their own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/transfer/export_file.h"
#include "core/transfer/manifest.h"

using namespace tarnwick::core;

namespace {

void check_round_trip(const ExportManifest& manifest) {
  const auto text = render_export_manifest(manifest);
  if (!text) return;  // a text that is not UTF-8 is refused, not written
  const auto again = read_export_manifest(*text);
  if (!again || *again != manifest) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = read_export_manifest(text)) check_round_trip(*manifest);

  auto file = ExportFile::over({data, size});
  if (!file) return 0;
  if (auto manifest = read_manifest_entry(*file, "fuzz.zip")) {
    if (manifest->version != export_format_version) std::abort();
    check_round_trip(*manifest);
  }
  for (const ZipEntryInfo& entry : file->directory().entries) {
    const auto relative = saved_file_of_entry(zip_entry_name(entry));
    if (!relative) continue;
    if (relative->is_absolute()) std::abort();
    std::size_t parts = 0;
    for (const auto& part : *relative) {
      if (part.empty() || part == "." || part == "..") std::abort();
      ++parts;
    }
    if (parts != 5 && parts != 7) std::abort();
  }
  return 0;
}
