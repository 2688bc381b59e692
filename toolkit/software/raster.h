#pragma once
// Drawing primitives of the software renderer, in device pixels: rounded
// rectangles with borders, solid or gradient filled, blurred shadows, and
// pixel maps (images, glyphs) scaled, rotated and faded. Every operation is
// cut to a clip rectangle.
#include <array>
#include <utility>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "toolkit/core/background.h"
#include "toolkit/core/image.h"
#include "toolkit/core/quad.h"
#include "toolkit/software/canvas.h"

namespace toolkit::software {

// A rounded rectangle in device pixels; radii top left, top right, bottom
// right, bottom left.
struct RoundedRect {
  Rectangle bounds;
  std::array<float, 4> radii{0, 0, 0, 0};

  // The radii cut so that no two corners of one side overlap, and never
  // negative (or not a number).
  RoundedRect normalized() const;
  // The same shape moved inwards by `amount` on every side.
  RoundedRect inset(float amount) const;
};

// A run of pixels [x0, x1) of one row that share one coverage.
struct CoverageRun {
  int x0 = 0;
  int x1 = 0;
  std::uint8_t coverage = 0;
};

// Coverage (0..255) of the shape for pixels x0..x1 of row y, written to
// `out`. Returns the run between the corners and the side edges, where
// every pixel has the row's own coverage; with `fill_run` false that run is
// left unwritten in `out`.
CoverageRun row_coverage(const RoundedRect& shape, int y, int x0, int x1, std::uint8_t* out, bool fill_run = true);

// Fills a quad: its background (solid or gradient), then its border in the
// ring between the outer shape and the shape inset by the border width. The
// quad is in device pixels and its border and radii are device pixels too.
void fill_quad(Canvas& canvas, const PixelRect& clip, const Quad& quad, const Background& background);

// A premultiplied picture: images, rendered SVGs, tinted glyphs.
struct Pixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied ARGB, rows from the top
};

// Draws `pixmap` with its top-left pixel at (x, y), faded by `alpha` (0..255).
void blit(Canvas& canvas, const PixelRect& clip, const Pixmap& pixmap, int x, int y, std::uint32_t alpha = 255);

// Draws `pixmap` stretched over `bounds`, turned clockwise by `rotation`
// radians about the centre of the bounds and faded by `opacity` (0..1).
void draw_pixmap(Canvas& canvas, const PixelRect& clip, const Pixmap& pixmap, const Rectangle& bounds,
                 FilterMethod filter, float rotation, float opacity);

// The blurred masks of shadows, kept while they are used: a steady frame
// blurs nothing.
class ShadowCache {
 public:
  // Draws the shadow of a rounded rectangle (shape already moved by the
  // shadow's offset) blurred by `blur_radius` device pixels. Pixels inside
  // `covered` are left out: an opaque quad drawn next hides them anyway.
  void draw(Canvas& canvas, const PixelRect& clip, const RoundedRect& shape, float blur_radius, const Color& color,
            const PixelRect& covered = {});
  // Drops the masks not drawn since the last trim.
  void trim();
  std::size_t size() const { return masks_.size(); }
  // How many masks have been blurred since the cache was made.
  std::size_t blurs() const { return blurs_; }

 private:
  struct Key {
    int width, height;
    std::array<float, 4> radii;
    float blur;
    float fx, fy;  // the fraction of the origin, in quarters of a pixel
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  struct Mask {
    int width = 0, height = 0, pad = 0;
    std::vector<std::uint8_t> alpha;
    bool used = true;
  };
  std::unordered_map<Key, Mask, KeyHash> masks_;
  std::size_t blurs_ = 0;
};

}  // namespace toolkit::software
