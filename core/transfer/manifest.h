#pragma once
// The manifest of an addon export, `addons.toml`: every installed addon with
// its folders and, for catalog installs, the marker naming where it came from.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addons/marker.h"
#include "core/error.h"

namespace tarnwick::core {

inline constexpr std::string_view EXPORT_MANIFEST_NAME = "addons.toml";
// The manifest format this launcher writes and imports.
inline constexpr std::uint32_t export_format_version = 1;

// One installed addon of an export.
struct Listed {
  std::string title;
  std::vector<std::string> folders;  // the addon's folder order
  std::optional<Marker> marker;      // none: installed by hand

  friend bool operator==(const Listed&, const Listed&) = default;
};

struct ExportManifest {
  std::uint32_t version = export_format_version;
  std::vector<Listed> addons;

  friend bool operator==(const ExportManifest&, const ExportManifest&) = default;
};

// The manifest's text: `version` first, then one `[[addons]]` table per
// addon with its `[addons.marker]`. A text that TOML can't hold (not UTF-8)
// gives the writer's message.
std::expected<std::string, std::string> render_export_manifest(const ExportManifest& manifest);

// Reads a manifest's text. The version is not judged here. Errors are the
// reader's texts ("missing field `version` at line 1 column 1", ...).
std::expected<ExportManifest, std::string> read_export_manifest(std::string_view text);

}  // namespace tarnwick::core
