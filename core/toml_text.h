#pragma once
// Pieces of TOML text, for writers whose layout is fixed.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::core {

// A key TOML allows bare: ASCII letters, digits, '-' and '_', not empty.
bool is_bare_toml_key(std::string_view key);

// A key segment: bare when allowed, else a basic string. Fails (with the
// writer's message) on text that is not UTF-8.
std::expected<std::string, std::string> toml_key_text(std::string_view key);

// A basic string in double quotes with the needed escapes. Fails on text that
// is not UTF-8.
std::expected<std::string, std::string> toml_string_text(std::string_view text);

// A decimal integer; TOML integers are signed 64-bit, so larger values fail.
std::expected<std::string, std::string> toml_integer_text(std::uint64_t value);

}  // namespace tarnwick::core
