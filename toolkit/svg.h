#pragma once
// SVG styles. The SVG widget itself draws through the drawing layer; its
// style is an optional tint for single-colour drawings.
#include <cstdint>
#include <functional>
#include <optional>

#include "toolkit/core/color.h"
#include "toolkit/theme.h"

namespace toolkit::svg {

enum class Status : std::uint8_t { Idle, Hovered };

struct Style {
  // Set: every drawn pixel takes this colour, keeping its coverage.
  std::optional<Color> color;
};

using StyleFn = std::function<Style(const Theme&, Status)>;

inline Style default_style(const Theme&, Status) { return {}; }

}  // namespace toolkit::svg
