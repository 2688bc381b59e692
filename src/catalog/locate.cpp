// Index locations from the environment.
#include "src/catalog/locate.h"

#include <fmt/format.h>

#include <cstdlib>

#include "core/error.h"
#include "core/text.h"
#include "platform/folders.h"

namespace tarnwick::catalog {

IndexLocation parse_index_location(std::string_view text) {
  if (text.starts_with("http://") || text.starts_with("https://")) return location::Address{std::string(text)};
  if (text.starts_with("file://")) text.remove_prefix(7);
  return location::Path{std::filesystem::path(std::string(text))};
}

// For example, the name "mods" gives the index folder address followed by "mods.json".
std::string default_index_address(std::string_view name) { return fmt::format("{}{}.json", index_folder_address, name); }

IndexLocation locate_index(const char* variable, std::string_view name) {
  // The variable is read again on each call, so a change to it is seen by the next lookup.
  if (const char* value = std::getenv(variable); value && core::is_valid_utf8(value)) {
    const std::string_view trimmed = core::trim_space(value);
    if (!trimmed.empty()) return parse_index_location(trimmed);
  }
  return location::Address{default_index_address(name)};
}

IndexLocation locate_addons_index() { return locate_index("TARNWICK_INDEX", addons_index_name); }
IndexLocation locate_mods_list() { return locate_index("TARNWICK_MODS", mods_list_name); }

// An address set by hand that equals the default byte for byte still counts as default, and a Path
// never does.
bool is_default_location(const IndexLocation& location, std::string_view name) {
  const auto* address = std::get_if<location::Address>(&location);
  return address && address->text == default_index_address(name);
}

std::string location_text(const IndexLocation& location) {
  if (const auto* address = std::get_if<location::Address>(&location)) return address->text;
  return core::path_text(std::get<location::Path>(location).path);
}

std::filesystem::path index_cache_folder() { return platform::local_dir() / "tarnwick"; }

}  // namespace tarnwick::catalog
