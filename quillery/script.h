#pragma once
// Unicode scripts (UAX #24) as one byte. Only equality matters to the
// engine; the value is ICU's script code, with Inherited, Common and Unknown
// moved to 253, 254 and 255.
#include <fmt/format.h>

#include <unicode/uscript.h>

#include <cstdint>
#include <string_view>

namespace quillery {

struct Script {
  std::uint8_t code = 255;

  static const Script Inherited, Common, Unknown, Latin, Greek, Cyrillic, Arabic, Hebrew, Devanagari, Han,
      Hiragana, Katakana, Hangul, Thai;
  friend constexpr bool operator==(Script, Script) = default;
  friend constexpr auto operator<=>(Script, Script) = default;
};

static_assert(USCRIPT_CODE_LIMIT <= 253, "ICU script codes must fit below the three special values");

// The script of an ICU script code, and back.
constexpr Script script_from_icu(int icu) {
  switch (icu) {
    case USCRIPT_INHERITED: return Script{253};
    case USCRIPT_COMMON: return Script{254};
    case USCRIPT_UNKNOWN: return Script{255};
    default: return Script{(icu >= 0 && icu < USCRIPT_CODE_LIMIT) ? static_cast<std::uint8_t>(icu) : std::uint8_t{255}};
  }
}
constexpr UScriptCode script_to_icu(Script s) {
  switch (s.code) {
    case 253: return USCRIPT_INHERITED;
    case 254: return USCRIPT_COMMON;
    case 255: return USCRIPT_UNKNOWN;
    default: return static_cast<UScriptCode>(s.code);
  }
}

inline constexpr Script Script::Inherited = script_from_icu(USCRIPT_INHERITED);
inline constexpr Script Script::Common = script_from_icu(USCRIPT_COMMON);
inline constexpr Script Script::Unknown = script_from_icu(USCRIPT_UNKNOWN);
inline constexpr Script Script::Latin = script_from_icu(USCRIPT_LATIN);
inline constexpr Script Script::Greek = script_from_icu(USCRIPT_GREEK);
inline constexpr Script Script::Cyrillic = script_from_icu(USCRIPT_CYRILLIC);
inline constexpr Script Script::Arabic = script_from_icu(USCRIPT_ARABIC);
inline constexpr Script Script::Hebrew = script_from_icu(USCRIPT_HEBREW);
inline constexpr Script Script::Devanagari = script_from_icu(USCRIPT_DEVANAGARI);
inline constexpr Script Script::Han = script_from_icu(USCRIPT_HAN);
inline constexpr Script Script::Hiragana = script_from_icu(USCRIPT_HIRAGANA);
inline constexpr Script Script::Katakana = script_from_icu(USCRIPT_KATAKANA);
inline constexpr Script Script::Hangul = script_from_icu(USCRIPT_HANGUL);
inline constexpr Script Script::Thai = script_from_icu(USCRIPT_THAI);

// The Script property of a code point.
Script script_of(char32_t c);

// The long name (UAX #24 property value alias), e.g. "Han", "Devanagari",
// "Canadian_Aboriginal".
std::string_view script_long_name(Script s);
// The four-letter ISO 15924 code, e.g. "Hani".
std::string_view script_short_name(Script s);

}  // namespace quillery

template <>
struct fmt::formatter<quillery::Script> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(quillery::Script s, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quillery::script_long_name(s), ctx);
  }
};
