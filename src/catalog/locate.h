#pragma once
// Where the two indexes (the addons catalog and the mods list) are read
// from: the index folder on the index host, or another address or a local
// file named by TARNWICK_INDEX and TARNWICK_MODS.
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick::catalog {

// The folder on the index host that holds both indexes.
inline constexpr std::string_view index_folder_address = "https://raw.githubusercontent.com/tarnwick/tarnwick/main/index/";

inline constexpr std::string_view addons_index_name = "wotlk";
inline constexpr std::string_view mods_list_name = "mods";

namespace location {
// An http or https address, kept exactly as given.
struct Address {
  std::string text;
  friend bool operator==(const Address&, const Address&) = default;
};
struct Path {
  std::filesystem::path path;
  friend bool operator==(const Path&, const Path&) = default;
};
}  // namespace location
using IndexLocation = std::variant<location::Address, location::Path>;

// "http://…" and "https://…" are addresses; "file://" followed by a path is
// that path, undecoded; anything else is a path as written. The schemes are
// matched byte for byte: "HTTPS://…" is a path.
IndexLocation parse_index_location(std::string_view text);

// The default address of an index: the index folder followed by "<name>.json".
std::string default_index_address(std::string_view name);

// The index's location from its environment variable, trimmed of Unicode
// white space; the default address when it is unset, blank or not UTF-8.
IndexLocation locate_index(const char* variable, std::string_view name);
IndexLocation locate_addons_index();  // TARNWICK_INDEX
IndexLocation locate_mods_list();     // TARNWICK_MODS

// Whether the location is the index's default address, byte for byte: only
// then is the index cached and asked for with its entity tag.
bool is_default_location(const IndexLocation& location, std::string_view name);

// The location as logs and error texts show it: the address, or the path.
std::string location_text(const IndexLocation& location);

// The folder the cached indexes live in: tarnwick under the local data
// folder, else the relative "tarnwick".
std::filesystem::path index_cache_folder();

}  // namespace tarnwick::catalog
