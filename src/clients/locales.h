#pragma once
// Client locales as the log and the pages name them.
#include <string>
#include <vector>

#include "core/locale.h"

namespace tarnwick {

// The four-letter codes in the list's order joined with ", "; "none" for an empty list.
std::string join_locale_codes(const std::vector<core::Locale>& locales);

}  // namespace tarnwick
