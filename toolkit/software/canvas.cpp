/*
 * Implements pixel rectangles, the conversion between colours and premultiplied ARGB words, canvas
 * filling and PNG output. `covering` turns float geometry into whole-pixel rectangles, and
 * `intersect` clips them. `write_png` turns the canvas's premultiplied words back into straight
 * RGBA bytes and writes them with libpng.
 */
#include "toolkit/software/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "platform/numeric.h"

namespace toolkit::software {

PixelRect PixelRect::intersect(const PixelRect& o) const {
  PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  // Every empty result becomes the zero rectangle, so callers never see inverted edges.
  if (r.empty()) return {};
  return r;
}

PixelRect PixelRect::covering(const Rectangle& r) {
  // Kept well inside int so that widths and sums never overflow.
  constexpr double limit = 1 << 28;
  const auto edge = [&](double v) { return platform::saturating_cast<int>(std::clamp(v, -limit, limit)); };
  // A NaN in any field gives the empty rectangle.
  if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height)) return {};
  // The edges are rounded outward. The rectangle {0.5, 1.2, 2, 3} becomes x 0..3 and y 1..5.
  const double left = std::floor(static_cast<double>(r.x));
  const double top = std::floor(static_cast<double>(r.y));
  const double right = std::ceil(static_cast<double>(r.x) + static_cast<double>(r.width));
  const double bottom = std::ceil(static_cast<double>(r.y) + static_cast<double>(r.height));
  PixelRect p{edge(left), edge(top), edge(right), edge(bottom)};
  // A rectangle with no area, such as a zero width at a whole-pixel x, becomes the zero rectangle.
  if (p.empty()) return {};
  return p;
}

Rectangle PixelRect::to_rectangle() const {
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)};
}

// Alpha is clamped first, and each colour channel is multiplied by it before being turned into a
// byte. {1, 0.5, 0, 0.5} gives alpha 128, red 128, green 64 and blue 0.
std::uint32_t premultiply(const Color& c) {
  const auto byte = [](float v) {
    return platform::saturating_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  return byte(a) << 24 | byte(c.r * a) << 16 | byte(c.g * a) << 8 | byte(c.b * a);
}

// This undoes `premultiply` with rounding. Alpha 128 with a stored red of 128 gives (128·255 + 64)
// / 128 = 255.
void unpremultiply(std::uint32_t pixel, std::uint8_t out[4]) {
  const std::uint32_t a = pixel >> 24;
  const auto channel = [&](int shift) -> std::uint8_t {
    const std::uint32_t c = (pixel >> shift) & 0xFF;
    // A fully transparent pixel has no colour to recover, so it gives zeros.
    if (a == 0) return 0;
    // The `min` caps channels that rounding pushes past 255.
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
  };
  out[0] = channel(16);
  out[1] = channel(8);
  out[2] = channel(0);
  out[3] = static_cast<std::uint8_t>(a);
}

void Canvas::resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // The old pixels are discarded, and the canvas comes back fully transparent. A negative size
  // becomes 0.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

void Canvas::fill(const PixelRect& rect, std::uint32_t premultiplied) {
  // Clipping to the canvas keeps every row and column index in range. An empty result has y0 equal
  // to y1, so no row is touched.
  const PixelRect r = rect.intersect(bounds());
  for (int y = r.y0; y < r.y1; ++y) fill_pixels(row(y) + r.x0, r.x1 - r.x0, premultiplied);
}

std::vector<std::uint8_t> Canvas::to_rgba() const {
  std::vector<std::uint8_t> out(pixels_.size() * 4);
  // Four bytes per pixel, in the order red, green, blue, alpha, which is the layout
  // PNG_COLOR_TYPE_RGB_ALPHA expects.
  for (std::size_t i = 0; i < pixels_.size(); ++i) unpremultiply(pixels_[i], &out[i * 4]);
  return out;
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, int width, int height,
                                           std::span<const std::uint8_t> rgba) {
  // The buffer must hold at least width × height × 4 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return std::unexpected(std::string("the picture is empty or its pixels are short"));
  }
  // The unique_ptr deleter closes the file on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return std::unexpected("could not open " + path.string() + " for writing");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::unexpected(std::string("could not start the PNG writer"));
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any write error. The writer structures are then freed and an error
  // is returned.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected("could not write " + path.string());
  }
  png_init_io(png, file.get());
  // Eight bits per channel, no interlacing.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The flush is checked so that an error while writing buffered data is still reported.
  if (std::fflush(file.get()) != 0) return std::unexpected("could not write " + path.string());
  return {};
}

std::expected<void, std::string> write_png(const std::filesystem::path& path, const Canvas& canvas) {
  const auto rgba = canvas.to_rgba();
  return write_png(path, canvas.width(), canvas.height(), rgba);
}

}  // namespace toolkit::software
