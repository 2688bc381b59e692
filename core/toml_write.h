#pragma once
// The pieces of a small TOML writer for records whose layout is fixed (the
// program lays out the lines itself; these helpers only spell values and keys).
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::core {

// True when TOML can hold the text as a string: valid UTF-8.
bool toml_can_write(std::string_view text);

// A TOML basic string: "..." with `"`, `\` and control characters escaped.
// The text must be valid UTF-8 (see toml_can_write).
std::string toml_string(std::string_view text);

// A key: bare when made only of ASCII letters, digits, '-' and '_' (and not
// empty), else quoted as toml_string.
std::string toml_key(std::string_view key);

// TOML integers are signed 64-bit: the largest value a file may hold.
inline constexpr std::uint64_t TOML_INTEGER_MAX = 9223372036854775807ull;

}  // namespace tarnwick::core
