#pragma once
// Reading TOML documents (format 1.1 accepted) and the texts of the record
// mapping errors: "missing field `x`", "invalid type: ..., expected ...".
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace tarnwick::core {

// Parses a whole document. The error text names the line and column.
std::expected<toml::table, std::string> parse_toml(std::string_view text);

// " at line L column C" for a node that came from a parsed document, else "".
std::string toml_position(const toml::node& node);

// How a value is named in "invalid type" messages: string "x", integer `5`,
// boolean `true`, floating point `1.5`, sequence, map, datetime.
std::string toml_unexpected(const toml::node& node);

// "invalid type: <found>, expected <expected> at line L column C".
std::string toml_invalid_type(const toml::node& node, std::string_view expected);

// "missing field `<name>` at line L column C" (the table's position).
std::string toml_missing_field(const toml::table& table, std::string_view name);

}  // namespace tarnwick::core
