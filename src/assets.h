#pragma once
// The files built into the executable: the window's four fonts, in the order
// they are loaded, and the window icon as raw pixels.
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick {

// Fira Sans Regular and Bold, then Cinzel Regular and Bold.
std::vector<std::span<const std::uint8_t>> embedded_fonts();

// 256 × 256 pixels, 8-bit RGBA, rows from the top.
inline constexpr std::uint32_t window_icon_size = 256;
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace tarnwick
