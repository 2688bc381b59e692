#pragma once
// The file names that belong to mods.
#include <string>
#include <vector>

namespace tarnwick::core {

// The DLL names among the names, without their ".dll" (any letter case):
// only names at the top of the client (no "/"), in the input's order.
std::vector<std::string> collect_strings(const std::vector<std::string>& names);

}  // namespace tarnwick::core
