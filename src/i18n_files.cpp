/*
 * Serves the embedded Fluent files from the generated table: get finds one by binary search on its
 * path, which needs the table's bytewise path order, paths lists every stored path, and watch does
 * nothing.
 */
#include "src/i18n_files.h"

#include <algorithm>
#include <string>

namespace tarnwick {

std::optional<std::string_view> EmbeddedLocalizations::get(std::string_view path) {
  std::string wanted(path);
  // "es\tarnwick.ftl" thus finds the entry stored as "es/tarnwick.ftl".
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  const auto table = embedded_localization_table();
  auto it = std::lower_bound(table.begin(), table.end(), std::string_view(wanted),
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  if (it == table.end() || it->path != wanted) return std::nullopt;
  return it->bytes;
}

std::vector<std::string_view> EmbeddedLocalizations::paths() {
  std::vector<std::string_view> out;
  for (const auto& f : embedded_localization_table()) out.push_back(f.path);
  return out;
}

void EmbeddedLocalizations::watch(std::function<void()>) {}

}  // namespace tarnwick
