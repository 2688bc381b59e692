#pragma once
// The Fluent files compiled into the program (`i18n/<language>/tarnwick.ftl`),
// handed out as views of the bytes in the executable, never copied.
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarnwick {

struct EmbeddedFile {
  std::string_view path;   // relative, with "/": "es/tarnwick.ftl"
  std::string_view bytes;  // UTF-8 text
};

// The stored files sorted by path, bytewise (generated at build time).
std::span<const EmbeddedFile> embedded_localization_table();

// The language loader's source of files.
struct EmbeddedLocalizations {
  // The file stored under a relative path; "\" in the request counts as "/".
  static std::optional<std::string_view> get(std::string_view path);
  // Every stored path, in table order.
  static std::vector<std::string_view> paths();
  // The stored files can't change while the program runs: the callback is
  // accepted and never called.
  static void watch(std::function<void()> on_change);
};

}  // namespace tarnwick
