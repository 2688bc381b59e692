#include "core/mods/files.h"

#include "core/text.h"

namespace tarnwick::core {

std::vector<std::string> collect_strings(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    if (name.find('/') != std::string::npos) continue;
    if (name.size() >= 4 && lower_ascii(std::string_view(name).substr(name.size() - 4)) == ".dll") {
      out.push_back(name.substr(0, name.size() - 4));
    }
  }
  return out;
}

}  // namespace tarnwick::core
