#pragma once
// The user's locale for font fallback, as a language tag ("zh-TW").
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillery {

// The user's first preferred UI language from the Linux language variables,
// in this order: LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG. The
// first one set and not empty decides; "zh_TW.UTF-8" gives "zh-TW", and
// "C" or "POSIX" give nothing.
std::optional<std::string> user_locale();

// The same over any variable lookup (nullptr for an unset variable).
std::optional<std::string> user_locale_from(const std::function<const char*(const char*)>& getenv);

// A POSIX locale name as a language tag: codeset and modifier dropped,
// "_" turned into "-". "C", "POSIX" and empty names give nothing.
std::optional<std::string> locale_to_tag(std::string_view posix);

}  // namespace quillery
