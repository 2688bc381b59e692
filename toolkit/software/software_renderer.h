#pragma once
// The software renderer: draws the layer stack into a canvas of
// premultiplied pixels. Layers are drawn in index order, each clipped to its
// bounds; within a layer quads come first, then images and SVGs, then text.
//
// It keeps what is costly between frames: plain texts laid out (the text
// cache), glyph images by glyph key and colour, decoded images by handle,
// rendered SVGs by handle, size and tint, and blurred shadow masks. It also
// remembers what the last frame showed, so that the window redraws only the
// regions that changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "lumenplate/layer.h"
#include "toolkit/software/canvas.h"

namespace toolkit::software {

struct RenderStats {
  std::size_t text_layouts = 0;          // plain texts laid out (text cache misses)
  std::size_t glyph_rasterizations = 0;  // glyph images rendered (glyph cache misses)
  std::size_t glyphs_drawn = 0;
  std::size_t shadow_blurs = 0;
  std::size_t images_decoded = 0;
  std::size_t svgs_rendered = 0;
  std::size_t regions_drawn = 0;
};

class SoftwareRenderer {
 public:
  SoftwareRenderer();
  ~SoftwareRenderer();
  SoftwareRenderer(const SoftwareRenderer&) = delete;
  SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

  // The regions (device pixels) whose content differs from the last frame
  // this was asked about, grouped, and remembers this frame for the next
  // time. Everything within `viewport` after `invalidate` or at first.
  // `scale` is the frame's device pixels per logical unit.
  std::vector<PixelRect> damage(std::span<const lumenplate::SoftwareLayer> layers, const Rectangle& viewport,
                                float scale = 1);
  // The next `damage` covers the whole viewport (after a resize or when the
  // window's pixels were lost).
  void invalidate();

  // Draws the layers into `canvas` within `regions` (each first cleared to
  // `background`), then drops from the caches what the frame did not use.
  // `scale` is the frame's device pixels per logical unit: quads' borders,
  // radii and shadows are scaled by it.
  void draw(std::span<const lumenplate::SoftwareLayer> layers, Canvas& canvas, Color background,
            std::span<const PixelRect> regions, float scale = 1);

  // Damage and draw in one: redraws what changed. Returns the regions drawn.
  std::vector<PixelRect> present(std::span<const lumenplate::SoftwareLayer> layers, Canvas& canvas, Color background,
                                 float scale = 1);

  // Counts since the renderer was made.
  const RenderStats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

}  // namespace toolkit::software
