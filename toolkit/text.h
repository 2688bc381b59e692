#pragma once
// Text styles. The text widget itself draws through the drawing layer's
// paragraphs; its style is only a colour.
#include <functional>
#include <optional>

#include "toolkit/core/color.h"
#include "toolkit/theme.h"

namespace toolkit::text {

struct Style {
  // None: the colour handed down by the enclosing container, else the theme's text colour.
  std::optional<Color> color;
};

using StyleFn = std::function<Style(const Theme&)>;

Style default_style(const Theme& theme);
Style primary(const Theme& theme);
// The extended palette's dim grey, for muted lines.
Style secondary(const Theme& theme);
Style success(const Theme& theme);
Style warning(const Theme& theme);
Style danger(const Theme& theme);

}  // namespace toolkit::text
