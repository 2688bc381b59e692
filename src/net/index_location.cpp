#include "src/net/index_location.h"

#include <fmt/format.h>

#include <cstdlib>

#include "core/error.h"
#include "core/text.h"

namespace tarnwick::net {

IndexLocation parse_index_location(std::string_view text) {
  if (text.starts_with("http://") || text.starts_with("https://")) return IndexAddress{std::string(text)};
  if (text.starts_with("file://")) return IndexPath{std::filesystem::path(std::string(text.substr(7)))};
  return IndexPath{std::filesystem::path(std::string(text))};
}

std::string default_index_address(std::string_view name) { return fmt::format("{}{}.json", index_folder_address, name); }

IndexLocation locate_index(const char* variable, std::string_view name) {
  if (const char* value = std::getenv(variable); value && core::is_valid_utf8(value)) {
    const auto trimmed = core::trim_space(value);
    if (!trimmed.empty()) return parse_index_location(trimmed);
  }
  return IndexAddress{default_index_address(name)};
}

IndexLocation locate_addons_index() { return locate_index("TARNWICK_INDEX", "wotlk"); }
IndexLocation locate_mods_list() { return locate_index("TARNWICK_MODS", "mods"); }

bool is_default_index(const IndexLocation& location, std::string_view name) {
  const auto* address = std::get_if<IndexAddress>(&location);
  return address && address->address == default_index_address(name);
}

std::string index_location_text(const IndexLocation& location) {
  if (const auto* address = std::get_if<IndexAddress>(&location)) return address->address;
  return core::path_text(std::get<IndexPath>(location).path);
}

}  // namespace tarnwick::net
