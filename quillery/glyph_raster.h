#pragma once
// From laid-out glyphs to pixels: the device position of a glyph with a key
// that names its rendered image exactly (the horizontal position's fraction
// kept as one of four quarter-pixel steps), and the rendering of one key
// into a coverage mask or a colour image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/face.h"
#include "quillery/layout.h"

namespace quillery {

class FontSystem;

enum class SubpixelOffset : std::uint8_t { Zero = 0, Quarter = 1, Half = 2, ThreeQuarters = 3 };

// The step as a distance in pixels.
constexpr float subpixel_distance(SubpixelOffset s) { return static_cast<float>(static_cast<std::uint8_t>(s)) * 0.25F; }

// A position as a whole pixel and a quarter-pixel step.
struct Quantized {
  std::int32_t whole = 0;
  SubpixelOffset step = SubpixelOffset::Zero;
  friend constexpr bool operator==(const Quantized&, const Quantized&) = default;
};
Quantized quantize_position(float p);

// Everything that changes a glyph's image; equal keys give equal images.
struct GlyphCacheKey {
  FaceId font_id;
  std::uint32_t font_size_bits = 0;  // f32 bits of the pixel size
  CacheKeyFlags flags;
  std::uint16_t glyph_id = 0;
  std::uint16_t font_weight = 400;
  SubpixelOffset x_subpixel = SubpixelOffset::Zero;
  SubpixelOffset y_subpixel = SubpixelOffset::Zero;
  friend constexpr bool operator==(const GlyphCacheKey&, const GlyphCacheKey&) = default;
};

struct GlyphCacheKeyHash {
  std::size_t operator()(const GlyphCacheKey& k) const noexcept;
};

// A glyph's whole-pixel origin in device pixels and its key; the fraction
// of x is in `key.x_subpixel`.
struct DeviceGlyph {
  GlyphCacheKey key;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The device glyph of a laid-out glyph for a text whose origin is at
// (`offset_x`, `offset_y`) device pixels, at `scale` device pixels per
// layout unit. The caller adds each layout run's baseline to `y`.
DeviceGlyph device_glyph(const LayoutGlyph& glyph, float offset_x, float offset_y, float scale);

enum class GlyphContent : std::uint8_t {
  Mask = 0,          // one coverage byte per pixel
  SubpixelMask = 1,  // never produced here
  ColorImage = 2,    // red, green, blue, alpha per pixel, not premultiplied
};

struct GlyphSource {
  enum class Kind : std::uint8_t { Outline = 0, ColorOutline = 1, Bitmap = 2, ColorBitmap = 3 };
  Kind kind = Kind::Outline;
  std::uint32_t palette = 0;  // ColorOutline: the palette used
  float strike_ppem = 0.0F;   // Bitmap and ColorBitmap: the strike taken
};

// Where the image goes: its top-left pixel is at (origin x + left,
// origin y - top).
struct GlyphPlacement {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct GlyphImage {
  GlyphSource source;
  GlyphContent content = GlyphContent::Mask;
  GlyphPlacement placement;
  std::vector<std::uint8_t> data;  // rows top to bottom
};

// The rasteriser's reusable state: its library and the faces it has parsed,
// by the fonts' rasteriser keys. Used by one thread at a time.
class RasterContext {
 public:
  RasterContext();
  ~RasterContext();
  RasterContext(RasterContext&&) noexcept;
  RasterContext& operator=(RasterContext&&) noexcept;
  RasterContext(const RasterContext&) = delete;
  RasterContext& operator=(const RasterContext&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The largest pixel size glyphs are rendered at; larger (or non-finite)
// sizes are capped before rendering.
inline constexpr float kMaxGlyphPixelSize = 2048.0F;

// Renders the image of `key` from the first source that gives one: colour
// layers (palette 0), then the best-fitting colour bitmap strike (resized to
// the size), then the outline. Nothing when the font is unknown (logged) or
// no source has an image. Holds the font system exclusively.
std::optional<GlyphImage> rasterize_glyph(FontSystem& font_system, RasterContext& context, const GlyphCacheKey& key);

}  // namespace quillery
