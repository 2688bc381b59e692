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

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace tarnwick::core {

namespace {

struct Place {
  std::size_t line = 1;
  std::size_t column = 1;
  const char* what = "";
};

// The place of the first control character, or of the first non-ASCII
// character outside strings and comments.
// toml++ 3.3 reaches an "unreachable" branch (undefined behaviour in release
// builds) on some of them, such as U+00E9 where a key or whitespace may
// stand; none of our documents has one there (keys that aren't plain ASCII
// are written quoted), so such text is refused before it is parsed.
std::optional<Place> bare_non_ascii(std::string_view text) {
  enum class In { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Plain;
  Place place;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Control characters (tab and line ends aside) are allowed nowhere in
    // TOML, and toml++ reads past one in a string into the same branch.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) {
      place.what = "a control character may not stand in TOML";
      return place;
    }
    const auto opens = [&](std::string_view s) {
      if (text.substr(i, s.size()) != s) return false;
      i += s.size() - 1;
      place.column += s.size() - 1;
      return true;
    };
    switch (in) {
      case In::Plain:
        if (byte >= 0x80) {
          place.what = "a character outside ASCII may stand only in a string or a comment";
          return place;
        }
        if (c == '#') in = In::Comment;
        else if (opens(R"(""")")) in = In::MultiBasic;
        else if (opens("'''")) in = In::MultiLiteral;
        else if (c == '"') in = In::Basic;
        else if (c == '\'') in = In::Literal;
        break;
      case In::Comment:
        if (c == '\n') in = In::Plain;
        break;
      case In::Basic:
      case In::MultiBasic:
        if (in == In::MultiBasic && c == '\\') {
          // A line-ending backslash: toml++ asks of each character after it
          // whether it is white space, the first non-ASCII one included.
          std::size_t j = i + 1;
          while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) ++j;
          if (j > i + 1 && j < text.size() && static_cast<unsigned char>(text[j]) >= 0x80) {
            place.what = "a character outside ASCII may not follow a line-ending backslash";
            return place;
          }
        }
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;
          ++place.column;
        } else if (in == In::Basic && (c == '"' || c == '\n')) {
          in = In::Plain;
        } else if (in == In::MultiBasic && opens(R"(""")")) {
          in = In::Plain;
        }
        break;
      case In::Literal:
        if (c == '\'' || c == '\n') in = In::Plain;
        break;
      case In::MultiLiteral:
        if (opens("'''")) in = In::Plain;
        break;
    }
    if (c == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++place.column;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<toml::table, std::string> parse_toml(std::string_view text) {
  if (const auto place = bare_non_ascii(text)) {
    return std::unexpected(fmt::format("{} at line {} column {}", place->what,
                                       place->line, place->column));
  }
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    // The same text with every non-ASCII byte made a letter is parsed first:
    // toml++ meets a malformed document's characters in places no lexing
    // here can foresee, so the real text is parsed only once its shape is
    // known to be sound.
    std::string plain(text);
    for (char& c : plain) {
      if (static_cast<unsigned char>(c) >= 0x80) c = 'a';
    }
    toml::parse_result shape = toml::parse(plain);
    if (!shape) {
      const auto& err = shape.error();
      return std::unexpected(fmt::format("{} at line {} column {}", err.description(), err.source().begin.line,
                                         err.source().begin.column));
    }
  }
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
