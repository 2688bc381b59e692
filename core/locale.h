#pragma once
// The twelve client locales of the 3.3.5a game.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick::core {

enum class Locale : std::uint8_t { deDE, enCN, enGB, enTW, enUS, esES, esMX, frFR, koKR, ruRU, zhCN, zhTW };

inline constexpr std::array<Locale, 12> ALL_LOCALES = {
    Locale::deDE, Locale::enCN, Locale::enGB, Locale::enTW, Locale::enUS, Locale::esES,
    Locale::esMX, Locale::frFR, Locale::koKR, Locale::ruRU, Locale::zhCN, Locale::zhTW};

// The order in which locales are tried one after another.
inline constexpr std::array<Locale, 12> LOCALE_ORDER = {
    Locale::deDE, Locale::enGB, Locale::enUS, Locale::esES, Locale::frFR, Locale::koKR,
    Locale::zhCN, Locale::zhTW, Locale::enCN, Locale::enTW, Locale::esMX, Locale::ruRU};

// The four-letter code, "enUS".
std::string_view locale_code(Locale locale);

// The locale whose code equals the text ignoring ASCII case; none otherwise.
std::optional<Locale> parse_locale(std::string_view text);

}  // namespace tarnwick::core
