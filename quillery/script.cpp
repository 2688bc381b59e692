/*
 * Looks up the script of a code point and the names of a script through ICU, converting between
 * Script and ICU codes.
 */
#include "quillery/script.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace quillery {
Script script_of(char32_t c) {
  UErrorCode err = U_ZERO_ERROR;
  const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &err);
  // An ICU error gives Unknown.
  if (U_FAILURE(err)) return Script::Unknown;
  return script_from_icu(code);
}

std::string_view script_long_name(Script s) {
  const char* n = uscript_getName(static_cast<UScriptCode>(script_to_icu(s)));
  // Without an ICU name a fixed placeholder is returned.
  return n ? std::string_view(n) : std::string_view("Unknown");
}

std::string_view script_short_name(Script s) {
  const char* n = uscript_getShortName(static_cast<UScriptCode>(script_to_icu(s)));
  return n ? std::string_view(n) : std::string_view("Zzzz");
}

}  // namespace quillery
