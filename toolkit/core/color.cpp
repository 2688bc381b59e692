/*
 * Implements colour arithmetic: channel adjustments, blending, relative luminance, contrast ratio
 * and RGBA8 packing.
 */
#include "toolkit/core/color.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Decodes one sRGB channel to linear light, using the straight division below the threshold.
float linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

// Clamps, then rounds: 0.5 gives 127.5, which rounds to 128.
std::uint32_t byte(float v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0f)); }

}  // namespace

Color Color::raise_rgb(float amount) const {
  return {std::min(r + amount, 1.0f), std::min(g + amount, 1.0f), std::min(b + amount, 1.0f), a};
}

Color Color::scale_rgb(float factor) const {
  return {clamp01(r * factor), clamp01(g * factor), clamp01(b * factor), a};
}

Color Color::mix(const Color& o, float t) const {
  // t is not clamped, so values outside 0..1 extrapolate.
  return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}

float Color::luminance() const {
  return 0.2126f * linear(clamp01(r)) + 0.7152f * linear(clamp01(g)) + 0.0722f * linear(clamp01(b));
}

float Color::contrast(const Color& x, const Color& y) {
  const float lx = x.luminance();
  const float ly = y.luminance();
  // Adding 0.05 keeps the ratio finite. White against black gives 1.05 / 0.05 = 21.
  return (std::max(lx, ly) + 0.05f) / (std::min(lx, ly) + 0.05f);
}

std::uint32_t Color::to_rgba8() const {
  // Red goes in the top byte and alpha in the lowest.
  return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
}

}  // namespace toolkit
