#pragma once
// The toolkit's icon font (built by assets/icons/make_icon_font.py): a small
// TrueType font, family "Tarnwick Icons", that is part of the program.
#include <cstdint>
#include <span>

namespace lumenplate {

inline constexpr char32_t kIconDownArrow = U'\uE800';  // the pick list's handle
inline constexpr char32_t kIconCheck = U'\uE801';      // the checkbox's mark (also at U+2713)
inline constexpr const char* kIconFontFamily = "Tarnwick Icons";

std::span<const std::uint8_t> icon_font_bytes();

}  // namespace lumenplate
