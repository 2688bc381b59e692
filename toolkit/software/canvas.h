#pragma once
// The pixel buffer the software renderer draws into: premultiplied ARGB, one
// 32-bit word a pixel with alpha in the top byte, rows from the top.
#include <cstdint>
#include <cwchar>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "toolkit/core/color.h"
#include "toolkit/core/geometry.h"

namespace toolkit::software {

// A rectangle of whole pixels, half-open: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  PixelRect intersect(const PixelRect& o) const;
  // The smallest pixel rectangle holding `r` (edges rounded outward); a
  // rectangle that is not finite is cut to the range of int first.
  static PixelRect covering(const Rectangle& r);
  Rectangle to_rectangle() const;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The colour as a premultiplied ARGB word.
std::uint32_t premultiply(const Color& c);
// A premultiplied ARGB word as straight-alpha 8-bit red, green, blue, alpha.
void unpremultiply(std::uint32_t pixel, std::uint8_t out[4]);

// Each channel of a premultiplied pixel multiplied by a / 255, rounded.
inline std::uint32_t scale_pixel(std::uint32_t px, std::uint32_t a) {
  std::uint32_t rb = (px & 0x00FF00FFu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((px >> 8) & 0x00FF00FFu) * a + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Source over destination, both premultiplied.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
  return src + scale_pixel(dst, 255u - (src >> 24));
}

// Writes `px` into `n` pixels from `dst` (wide characters are 32 bits here,
// so the C library's vectorised fill does it).
inline void fill_pixels(std::uint32_t* dst, int n, std::uint32_t px) {
  static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
  if (n > 0) std::wmemset(reinterpret_cast<wchar_t*>(dst), static_cast<wchar_t>(px), static_cast<std::size_t>(n));
}

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height) { resize(width, height); }

  // New pixels are transparent; the content is not kept.
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  PixelRect bounds() const { return {0, 0, width_, height_}; }

  std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  const std::uint32_t* row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  std::uint32_t pixel(int x, int y) const { return row(y)[x]; }
  std::span<std::uint32_t> pixels() { return pixels_; }
  std::span<const std::uint32_t> pixels() const { return pixels_; }

  // Sets every pixel of `rect` (cut to the canvas) to `premultiplied`.
  void fill(const PixelRect& rect, std::uint32_t premultiplied);

  // Straight-alpha RGBA bytes, rows from the top.
  std::vector<std::uint8_t> to_rgba() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Writes straight-alpha RGBA pixels as a PNG file.
std::expected<void, std::string> write_png(const std::filesystem::path& path, int width, int height,
                                           std::span<const std::uint8_t> rgba);
std::expected<void, std::string> write_png(const std::filesystem::path& path, const Canvas& canvas);

}  // namespace toolkit::software
