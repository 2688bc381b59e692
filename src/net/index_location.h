#pragma once
// Where the addons catalog and the mods list are read from: the built-in
// index folder on the index host, or what TARNWICK_INDEX / TARNWICK_MODS name
// (an http or https address, else a local file path).
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick::net {

// The index folder on the index host; an index's default address is this
// followed by "<name>.json".
inline constexpr std::string_view index_folder_address = "https://tarnwick.github.io/index/";

struct IndexAddress {
  std::string address;
  friend bool operator==(const IndexAddress&, const IndexAddress&) = default;
};
struct IndexPath {
  std::filesystem::path path;
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
};
using IndexLocation = std::variant<IndexAddress, IndexPath>;

// "http://…" and "https://…" (bytewise) are addresses; "file://" drops its
// prefix and leaves a path; anything else is a path as it stands.
IndexLocation parse_index_location(std::string_view text);
// The default address of an index: "<index folder>/<name>.json".
std::string default_index_address(std::string_view name);
// The variable's trimmed text when it is set, UTF-8 and not blank, else the
// index's default address.
IndexLocation locate_index(const char* variable, std::string_view name);
// The catalog ("wotlk", TARNWICK_INDEX) and the mods list ("mods", TARNWICK_MODS).
IndexLocation locate_addons_index();
IndexLocation locate_mods_list();
// Whether a location is its index's default address, byte for byte: only
// then is the copy kept in the cache folder shown and refreshed.
bool is_default_index(const IndexLocation& location, std::string_view name);
// The location as logs show it: the address, or the path displayed.
std::string index_location_text(const IndexLocation& location);

}  // namespace tarnwick::net
