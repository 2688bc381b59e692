/*
 * Reads just enough of the catalog and mods-list JSON to refuse broken text and unknown format
 * versions. Both readers share json_version, which parses the whole text and returns the top-level
 * integer version if there is one; a parse failure becomes a line-and-column message wrapped in
 * the reader's own error kind.
 */
#include "src/app/least_forms.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tarnwick {

namespace {

// The JSON text's `version`, or why the text is no JSON.
std::expected<std::optional<std::int64_t>, std::string> json_version(std::string_view bytes) {
  try {
    const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end());
    if (doc.is_object()) {
      // A version that is missing, not an integer, or in a document that is no object reads as
      // none, which both readers accept.
      if (auto it = doc.find("version"); it != doc.end() && it->is_number_integer()) return it->get<std::int64_t>();
    }
    return std::nullopt;
  } catch (const nlohmann::json::parse_error& e) {
    const auto at = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, bytes.size());
    const auto before = bytes.substr(0, at);
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const auto start = before.rfind('\n');
    const auto column = at - (start == std::string_view::npos ? 0 : start + 1) + 1;
    return std::unexpected(fmt::format("expected value at line {} column {}", line, column));
  }
}

}  // namespace

core::Result<Catalog> read_catalog(std::string_view bytes) {
  auto version = json_version(bytes);
  if (!version) return std::unexpected(core::Error::catalog(core::Cause::of(version.error())));
  // Only a present version other than 2 is refused.
  if (*version && **version != 2) return std::unexpected(core::Error::catalog_version(std::uint32_t(**version)));
  return Catalog{};
}

core::Result<Mods> read_mods_list(std::string_view bytes) {
  auto version = json_version(bytes);
  if (!version) return std::unexpected(core::Error::mods(version.error()));
  if (*version && **version != 2) return std::unexpected(core::Error::mods_version(std::uint32_t(**version)));
  return Mods{};
}

}  // namespace tarnwick
