#pragma once
// The window's one look: the `Tarnwick` theme of six palette colours, and the
// fixed colours that the styles use again and again.
#include "toolkit/core/color.h"
#include "toolkit/core/text.h"
#include "toolkit/theme.h"

namespace tarnwick {

namespace colors {
inline constexpr toolkit::Color BACKGROUND = toolkit::Color::rgb8(11, 11, 20);
inline constexpr toolkit::Color TEXT = toolkit::Color::rgb8(245, 245, 245);
inline constexpr toolkit::Color PRIMARY = toolkit::Color::rgb8(255, 199, 0);
inline constexpr toolkit::Color SUCCESS = toolkit::Color::rgb8(30, 255, 0);
inline constexpr toolkit::Color WARNING = toolkit::Color::rgb8(255, 128, 0);
inline constexpr toolkit::Color DANGER = toolkit::Color::rgb8(255, 25, 25);

inline constexpr toolkit::Color GOLD = PRIMARY;
inline constexpr toolkit::Color LIGHT_TEXT = TEXT;
inline constexpr toolkit::Color DIM_GREY = toolkit::Color::rgb8(128, 128, 128);
inline constexpr toolkit::Color PANEL = toolkit::Color::rgb8(5, 5, 8);
inline constexpr toolkit::Color WELL = toolkit::Color::rgb8(3, 3, 5);
inline constexpr toolkit::Color FIELD = toolkit::Color::rgb8(10, 14, 20);
inline constexpr toolkit::Color RIM = toolkit::Color::rgb8(104, 100, 96);
inline constexpr toolkit::Color IRON = toolkit::Color::rgb8(53, 50, 48);
inline constexpr toolkit::Color SOOT = toolkit::Color::rgb8(26, 25, 24);
inline constexpr toolkit::Color HANDLE = toolkit::Color::rgb8(208, 192, 80);
}  // namespace colors

// The six colours the theme is made of.
toolkit::Palette tarnwick_palette();

// The `Tarnwick` theme: made once, shared by every window and every view.
const toolkit::Theme& tarnwick_theme();

// The title face: "Cinzel" in bold, normal stretch and style.
toolkit::Font title_font();

}  // namespace tarnwick
