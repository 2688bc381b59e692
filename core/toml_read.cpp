// This file compiles the TOML parser with the format's 1.1 additions enabled
// (newlines and trailing commas in inline tables, \e and \xHH escapes, times
// without seconds) and without exceptions. Its parser lives in toml++'s
// "noex" namespaces, apart from the shared library's own.
#undef TOML_HEADER_ONLY
#undef TOML_SHARED_LIB
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#include "core/toml_read.h"

#include <fmt/format.h>

namespace tarnwick::core {

std::expected<toml::table, std::string> parse_toml(std::string_view text) {
  toml::parse_result result = toml::parse(text);
  if (!result) {
    const auto& err = result.error();
    return std::unexpected(fmt::format("{} at line {} column {}", err.description(), err.source().begin.line,
                                       err.source().begin.column));
  }
  return std::move(result).table();
}

std::string toml_position(const toml::node& node) {
  const auto& pos = node.source().begin;
  if (!pos) return {};
  return fmt::format(" at line {} column {}", pos.line, pos.column);
}

std::string toml_unexpected(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return fmt::format("string \"{}\"", *node.value<std::string>());
    case toml::node_type::integer: return fmt::format("integer `{}`", *node.value<std::int64_t>());
    case toml::node_type::floating_point: return fmt::format("floating point `{}`", *node.value<double>());
    case toml::node_type::boolean: return fmt::format("boolean `{}`", *node.value<bool>() ? "true" : "false");
    case toml::node_type::array: return "sequence";
    case toml::node_type::table: return "map";
    default: return "datetime";
  }
}

std::string toml_invalid_type(const toml::node& node, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}{}", toml_unexpected(node), expected, toml_position(node));
}

std::string toml_missing_field(const toml::table& table, std::string_view name) {
  return fmt::format("missing field `{}`{}", name, toml_position(table));
}

}  // namespace tarnwick::core
