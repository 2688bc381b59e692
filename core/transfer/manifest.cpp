/*
 * Writes and reads the addons.toml text on top of the TOML helpers. render_export_manifest checks
 * an addon's texts with toml_can_write before emitting any of them, then writes `version` and one
 * [[addons]] table per addon with its marker sub-table. read_export_manifest parses with
 * parse_toml and maps tables field by field into Listed and Marker, ignoring unknown keys and
 * returning the first wrong type or missing required field.
 */
#include "core/transfer/manifest.h"

#include <limits>

#include <fmt/format.h>

#include "core/toml_read.h"
#include "core/toml_write.h"

namespace tarnwick::core {

namespace {

// An array of strings: [] when empty, inline with one element, else one
// element a line, each followed by a comma.
std::string render_strings(const std::vector<std::string>& items) {
  if (items.empty()) return "[]";
  if (items.size() == 1) return "[" + toml_string(items.front()) + "]";
  // For {"A", "B"} this gives "[", then each quoted item indented four spaces with a comma, then
  // "]".
  std::string out = "[\n";
  for (const auto& item : items) out += "    " + toml_string(item) + ",\n";
  return out + "]";
}

using Mapped = std::unexpected<std::string>;

std::expected<std::string, std::string> string_field(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  return Mapped(toml_invalid_type(node, "a string"));
}

std::expected<Marker, std::string> map_marker(const toml::node& node) {
  const auto* table = node.as_table();
  if (!table) return Mapped(toml_invalid_type(node, "struct Marker"));
  Marker marker;
  // seen, fields and names line up by index; all three marker fields are required, and keys other
  // than these three are skipped.
  bool seen[3] = {false, false, false};
  std::string* fields[3] = {&marker.source, &marker.entry, &marker.url};
  constexpr std::string_view names[3] = {"source", "entry", "url"};
  for (const auto& [key, value] : *table) {
    for (int i = 0; i < 3; ++i) {
      if (key.str() != names[i]) continue;
      auto text = string_field(value);
      if (!text) return Mapped(std::move(text.error()));
      *fields[i] = std::move(*text);
      seen[i] = true;
    }
  }
  for (int i = 0; i < 3; ++i) {
    // The first missing field in the order source, entry, url is the one reported.
    if (!seen[i]) return Mapped(toml_missing_field(*table, names[i]));
  }
  return marker;
}

std::expected<Listed, std::string> map_listed(const toml::node& node) {
  const auto* table = node.as_table();
  if (!table) return Mapped(toml_invalid_type(node, "struct Listed"));
  Listed listed;
  // Only title and folders are required; a Listed without a marker key keeps marker empty.
  bool has_title = false, has_folders = false;
  for (const auto& [key, value] : *table) {
    if (key.str() == "title") {
      auto text = string_field(value);
      if (!text) return Mapped(std::move(text.error()));
      listed.title = std::move(*text);
      has_title = true;
    } else if (key.str() == "folders") {
      const auto* items = value.as_array();
      if (!items) return Mapped(toml_invalid_type(value, "a sequence"));
      // Every folder must be a string; the first item of another type ends the read with its
      // error.
      for (const auto& item : *items) {
        auto text = string_field(item);
        if (!text) return Mapped(std::move(text.error()));
        listed.folders.push_back(std::move(*text));
      }
      has_folders = true;
    } else if (key.str() == "marker") {
      auto marker = map_marker(value);
      if (!marker) return Mapped(std::move(marker.error()));
      listed.marker = std::move(*marker);
    }
  }
  if (!has_title) return Mapped(toml_missing_field(*table, "title"));
  if (!has_folders) return Mapped(toml_missing_field(*table, "folders"));
  return listed;
}

}  // namespace

std::expected<std::string, std::string> render_export_manifest(const ExportManifest& manifest) {
  std::string out = fmt::format("version = {}\n", manifest.version);
  // An empty list is written explicitly, giving "version = 1\naddons = []\n".
  if (manifest.addons.empty()) return out + "addons = []\n";
  for (const Listed& addon : manifest.addons) {
    // All of an addon's texts are checked before any is appended, so a failure returns only the
    // error and none of the text built so far.
    bool writable = toml_can_write(addon.title);
    for (const auto& folder : addon.folders) writable = writable && toml_can_write(folder);
    if (addon.marker) {
      for (const auto* text : {&addon.marker->source, &addon.marker->entry, &addon.marker->url}) {
        writable = writable && toml_can_write(*text);
      }
    }
    if (!writable) return std::unexpected(fmt::format("the addon {} has a text that is not valid UTF-8", quoted_name(addon.title)));
    out += "\n[[addons]]\n";
    out += "title = " + toml_string(addon.title) + "\n";
    out += "folders = " + render_strings(addon.folders) + "\n";
    if (addon.marker) {
      // Written after the addon's own keys, this header belongs to the [[addons]] element just
      // opened, per TOML's array-of-tables rule.
      out += "\n[addons.marker]\n";
      out += "source = " + toml_string(addon.marker->source) + "\n";
      out += "entry = " + toml_string(addon.marker->entry) + "\n";
      out += "url = " + toml_string(addon.marker->url) + "\n";
    }
  }
  return out;
}

std::expected<ExportManifest, std::string> read_export_manifest(std::string_view text) {
  auto root = parse_toml(text);
  if (!root) return Mapped(std::move(root.error()));
  ExportManifest manifest;
  bool has_version = false;
  for (const auto& [key, value] : *root) {
    if (key.str() == "version") {
      const auto* number = value.as_integer();
      if (!number) return Mapped(toml_invalid_type(value, "u32"));
      const std::int64_t v = number->get();
      // TOML integers are 64-bit, so the range 0 to 4294967295 is checked before narrowing: -1 or
      // 4294967296 give an error instead of wrapping.
      if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
        return Mapped(fmt::format("invalid value: integer `{}`, expected u32{}", v, toml_position(value)));
      }
      manifest.version = static_cast<std::uint32_t>(v);
      has_version = true;
    } else if (key.str() == "addons") {
      const auto* items = value.as_array();
      if (!items) return Mapped(toml_invalid_type(value, "a sequence"));
      for (const auto& item : *items) {
        auto listed = map_listed(item);
        if (!listed) return Mapped(std::move(listed.error()));
        manifest.addons.push_back(std::move(*listed));
      }
    }
  }
  if (!has_version) return Mapped(toml_missing_field(*root, "version"));
  return manifest;
}

}  // namespace tarnwick::core
