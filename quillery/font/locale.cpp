/*
 * Reads the user's language from environment variables as a language tag.
 */
#include "quillery/font/locale.h"

#include <cstdlib>

namespace quillery {

std::optional<std::string> locale_to_tag(std::string_view posix) {
  // "sr_RS@latin" gives "sr-RS"; "C.UTF-8" is cut to "C" and gives nothing.
  const auto cut = posix.find_first_of(".@");
  if (cut != std::string_view::npos) posix = posix.substr(0, cut);
  if (posix.empty() || posix == "C" || posix == "POSIX") return std::nullopt;
  std::string tag(posix);
  for (auto& c : tag)
    if (c == '_') c = '-';
  return tag;
}

std::optional<std::string> user_locale_from(const std::function<const char*(const char*)>& getenv) {
  if (const char* v = getenv("LANGUAGE"); v && *v) {
    std::string_view list(v);
    const auto first = list.substr(0, list.find(':'));
    // A first entry of "C" gives nothing without trying the other variables; an empty first entry
    // falls through to them.
    if (!first.empty()) return locale_to_tag(first);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = getenv(name); v && *v) return locale_to_tag(v);
  }
  return std::nullopt;
}

std::optional<std::string> user_locale() {
  return user_locale_from([](const char* n) { return std::getenv(n); });
}

}  // namespace quillery
