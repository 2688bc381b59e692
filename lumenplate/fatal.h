#pragma once
// Broken invariants of the drawing layer end the program with their message.
#include <string_view>

namespace lumenplate {

// Logs `message` at error level under "lumenplate", writes it to standard
// error and aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace lumenplate
