#pragma once
// A colour as four 32-bit floats in 0..1, non-premultiplied sRGB.
#include <cstdint>

namespace toolkit {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  static const Color black;
  static const Color white;
  static const Color transparent;

  // Eight-bit channels; the float is the value divided by 255.
  static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
  }
  static constexpr Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
  }

  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  // Red, green and blue raised by `amount`, each capped at 1; alpha unchanged.
  Color raise_rgb(float amount) const;
  // Red, green and blue multiplied by `factor`, each kept in 0..1; alpha unchanged.
  Color scale_rgb(float factor) const;

  // The straight blend from this colour (t = 0) to `other` (t = 1), alpha included.
  Color mix(const Color& other, float t) const;
  // Relative luminance of the sRGB colour (0 black .. 1 white), alpha ignored.
  float luminance() const;
  // Contrast ratio of two colours by their luminance, from 1 to 21.
  static float contrast(const Color& a, const Color& b);

  // Packed RGBA8, for pixel buffers.
  std::uint32_t to_rgba8() const;

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color Color::black{0, 0, 0, 1};
inline constexpr Color Color::white{1, 1, 1, 1};
inline constexpr Color Color::transparent{0, 0, 0, 0};

}  // namespace toolkit
