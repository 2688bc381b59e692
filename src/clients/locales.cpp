/*
 * Joins locale codes for display, with ", " only between codes, so a one-entry list gives just its
 * code.
 */
#include "src/clients/locales.h"

namespace tarnwick {

std::string join_locale_codes(const std::vector<core::Locale>& locales) {
  if (locales.empty()) return "none";
  std::string joined;
  for (const core::Locale locale : locales) {
    if (!joined.empty()) joined += ", ";
    joined += core::locale_code(locale);
  }
  return joined;
}

}  // namespace tarnwick
