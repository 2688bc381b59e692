/*
 * Converts between Locale values and their four-letter codes through one table kept in enum order;
 * parsing compares case-folded letters against each entry.
 */
#include "core/locale.h"

namespace tarnwick::core {
namespace {

// Order must match the Locale enumerators: locale_code indexes by the enum value and parse_locale
// casts the found index back.
constexpr std::array<std::string_view, 12> CODES = {"deDE", "enCN", "enGB", "enTW", "enUS", "esES",
                                                    "esMX", "frFR", "koKR", "ruRU", "zhCN", "zhTW"};

constexpr char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view locale_code(Locale locale) { return CODES[static_cast<std::size_t>(locale)]; }

std::optional<Locale> parse_locale(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  for (std::size_t i = 0; i < CODES.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < 4; ++k) same = same && fold(text[k]) == fold(CODES[i][k]);
    if (same) return static_cast<Locale>(i);
  }
  return std::nullopt;
}

}  // namespace tarnwick::core
