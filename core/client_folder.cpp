#include "core/client_folder.h"

#include <dirent.h>

#include <memory>

namespace tarnwick::core {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::filesystem::path join_ignoring_case(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path plain = folder / std::filesystem::path(std::string(name));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return plain;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    // Names are compared as bytes; non-ASCII letters only match themselves.
    if (equal_ignoring_ascii_case(entry_name, name)) return folder / std::filesystem::path(std::string(entry_name));
  }
  return plain;
}

}  // namespace tarnwick::core
