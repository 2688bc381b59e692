/*
 * Works out the logical key of a character key from its unshifted code point, the modifier state
 * and the typed text.
 */
#include "toolkit/keyboard.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace toolkit::keyboard {

namespace {

std::string utf8(char32_t c) {
  char buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  // An invalid code point, such as a surrogate, yields an empty string.
  if (error) return {};
  return std::string(buffer, length);
}

}  // namespace

Key character_key(char32_t unshifted, bool shift, bool caps_lock, std::optional<std::string_view> typed) {
  if (typed && !typed->empty()) return Key::character(std::string(*typed));
  if (u_isalpha(static_cast<UChar32>(unshifted))) {
    // Shift and Caps Lock cancel each other: either one alone gives upper case, and both together
    // give lower case.
    const bool upper = shift != caps_lock;
    const UChar32 c = upper ? u_toupper(static_cast<UChar32>(unshifted)) : u_tolower(static_cast<UChar32>(unshifted));
    return Key::character(utf8(static_cast<char32_t>(c)));
  }
  std::string text = utf8(unshifted);
  if (text.empty()) return Key::named(Named::Unidentified);
  return Key::character(std::move(text));
}

}  // namespace toolkit::keyboard
