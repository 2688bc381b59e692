#pragma once
// Broken invariants of the text engine end the program with their message.
#include <string_view>

namespace quillery {

// Logs `message` at error level under "quillery", writes it to standard
// error and aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace quillery
