/*
 * Turns laid-out glyphs into device pixel positions with cache keys, and renders one key with
 * FreeType. quantize_position splits a coordinate into a whole pixel and a quarter-pixel step, and
 * device_glyph uses it for x while truncating y. rasterize_glyph resolves the font through the
 * FontSystem and takes a parsed face from the RasterContext cache. It then sets the weight axis
 * and installs a transform for the offset and slant. Finally it tries colour layers, then a colour
 * bitmap strike, then the plain outline. The face's transform is shared state, so it is cleared
 * before bitmaps and again before returning.
 */
#include "quillery/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/log.h"
#include "platform/numeric.h"
#include "quillery/fatal.h"
#include "quillery/font/system.h"

namespace quillery {

// ---- keys and device positions ----

Quantized quantize_position(float p) {
  const std::int32_t i = platform::saturating_cast<std::int32_t>(p);
  // A NaN input gives f = 0, so whichever branch signbit picks, the result is {i, Zero}.
  const float f = std::isnan(p) ? 0.0F : p - static_cast<float>(i);
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
  // Stepping past the integer range saturates as well.
  const std::int32_t up = i == max ? max : i + 1;
  const std::int32_t down = i == min ? min : i - 1;
  // For p = 3.3: i = 3 and f = 0.3, which gives {3, Quarter}. For p = -2.3 truncated to i = -2, f
  // = -0.3 gives {-3, ThreeQuarters}, which is -2.25 in quarter steps. Negative zero takes this
  // second branch and still yields Zero.
  if (!std::signbit(p)) {
    if (f < 0.125F) return {i, SubpixelOffset::Zero};
    if (f < 0.375F) return {i, SubpixelOffset::Quarter};
    if (f < 0.625F) return {i, SubpixelOffset::Half};
    if (f < 0.875F) return {i, SubpixelOffset::ThreeQuarters};
    // A fraction of 0.875 or more rounds up to the next whole pixel: 3.9 gives {4, Zero}.
    return {up, SubpixelOffset::Zero};
  }
  if (f > -0.125F) return {i, SubpixelOffset::Zero};
  if (f > -0.375F) return {down, SubpixelOffset::ThreeQuarters};
  if (f > -0.625F) return {down, SubpixelOffset::Half};
  if (f > -0.875F) return {down, SubpixelOffset::Quarter};
  return {down, SubpixelOffset::Zero};
}

std::size_t GlyphCacheKeyHash::operator()(const GlyphCacheKey& k) const noexcept {
  // Starts from the face id's own hash and folds in each remaining field with an xor-shift
  // combine.
  std::uint64_t h = FaceIdHash{}(k.font_id);
  auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  };
  mix(k.font_size_bits);
  mix(k.flags.bits);
  // The glyph id is shifted above the 16-bit weight, so both share one word without overlapping
  // bits.
  mix((std::uint64_t{k.glyph_id} << 16) | k.font_weight);
  mix((static_cast<std::uint64_t>(k.x_subpixel) << 8) | static_cast<std::uint64_t>(k.y_subpixel));
  return static_cast<std::size_t>(h);
}

DeviceGlyph device_glyph(const LayoutGlyph& glyph, float offset_x, float offset_y, float scale) {
  // x = (glyph.x + x_offset * font_size) * scale + offset_x, so x_offset is in units of the font
  // size.
  const float x = std::fma(glyph.x + glyph.x_offset * glyph.font_size, scale, offset_x);
  // y is truncated to a whole pixel, which is why the key's vertical step is always Zero below.
  const float y = std::trunc(std::fma(glyph.y - glyph.y_offset * glyph.font_size, scale, offset_y));
  const Quantized qx = quantize_position(x);
  DeviceGlyph out;
  out.x = qx.whole;
  out.y = platform::saturating_cast<std::int32_t>(y);
  out.key.font_id = glyph.font_id;
  // The key holds the device pixel size as raw float bits, so key equality and hashing compare
  // exact sizes.
  out.key.font_size_bits = std::bit_cast<std::uint32_t>(glyph.font_size * scale);
  out.key.flags = glyph.cache_key_flags;
  out.key.glyph_id = glyph.glyph_id;
  out.key.font_weight = glyph.font_weight.value;
  out.key.x_subpixel = qx.step;
  out.key.y_subpixel = SubpixelOffset::Zero;
  return out;
}

// ---- the rasteriser ----

namespace {

constexpr const char* kTarget = "quillery::glyph_raster";

// One parsed face, with the bytes it reads kept alive.
struct RasterFace {
  // Left null when parsing failed; such entries stay in the cache so a bad font is parsed only
  // once.
  FT_Face face = nullptr;
  // Holds the font bytes for as long as the face lives, since a FreeType memory face reads from
  // the caller's buffer.
  SharedFontData data;
  std::vector<FT_Fixed> default_coords;  // one per variation axis
  int weight_axis = -1;                  // index of the first 'wght' axis
  // The weight axis range, converted from 16.16 fixed point to design units.
  float weight_min = 0.0F, weight_max = 0.0F;
};

}  // namespace

// Owns the FreeType library, the face cache keyed by the fonts' raster keys, and a coordinate
// buffer reused across calls.
struct RasterContext::Impl {
  FT_Library library = nullptr;
  std::unordered_map<std::uint64_t, RasterFace> faces;
  std::vector<FT_Fixed> coords;

  Impl() {
    if (FT_Init_FreeType(&library) != 0) fatal("could not start the font rasteriser");
  }
  // Faces are released before the library that created them.
  ~Impl() {
    for (auto& [key, f] : faces)
      if (f.face) FT_Done_Face(f.face);
    FT_Done_FreeType(library);
  }

  // A cache hit returns the stored entry, or null for a face that failed before. On a miss the
  // font is parsed, its variation axes are read, and the result is stored even on failure.
  RasterFace* face_for(const Font& font) {
    auto it = faces.find(font.raster_key());
    if (it != faces.end()) return it->second.face ? &it->second : nullptr;
    RasterFace rf;
    rf.data = font.data();
    const auto bytes = rf.data ? rf.data->bytes() : std::span<const std::uint8_t>{};
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(font.face_index()), &rf.face) != 0) {
      // Resetting to null makes the stored entry record the failure.
      rf.face = nullptr;
    }
    if (rf.face && FT_HAS_MULTIPLE_MASTERS(rf.face)) {
      FT_MM_Var* mm = nullptr;
      if (FT_Get_MM_Var(rf.face, &mm) == 0 && mm) {
        for (FT_UInt a = 0; a < mm->num_axis; ++a) {
          rf.default_coords.push_back(mm->axis[a].def);
          // Only the first 'wght' axis is recorded; default values are still kept for every axis.
          if (rf.weight_axis < 0 && mm->axis[a].tag == FT_MAKE_TAG('w', 'g', 'h', 't')) {
            rf.weight_axis = static_cast<int>(a);
            // Axis limits are 16.16 fixed point: 6553600 becomes 100.0.
            rf.weight_min = static_cast<float>(mm->axis[a].minimum) / 65536.0F;
            rf.weight_max = static_cast<float>(mm->axis[a].maximum) / 65536.0F;
          }
        }
        FT_Done_MM_Var(library, mm);
      }
    }
    // The earlier find missed, so this emplace always inserts a new entry.
    auto& stored = faces.emplace(font.raster_key(), std::move(rf)).first->second;
    return stored.face ? &stored : nullptr;
  }
};

RasterContext::RasterContext() : impl_(std::make_unique<Impl>()) {}
RasterContext::~RasterContext() = default;
RasterContext::RasterContext(RasterContext&&) noexcept = default;
RasterContext& RasterContext::operator=(RasterContext&&) noexcept = default;

namespace {

// One colour layer's coverage bitmap, where it sits, and its palette colour.
struct Layer {
  std::vector<std::uint8_t> coverage;
  GlyphPlacement placement;
  FT_Color color{};
};

// Copies a rendered gray bitmap out of the glyph slot.
bool take_gray(FT_GlyphSlot slot, std::vector<std::uint8_t>& out, GlyphPlacement& placement) {
  const FT_Bitmap& bm = slot->bitmap;
  // An empty bitmap is accepted whatever its pixel mode; a non-empty one must be 8-bit gray.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && !(bm.rows == 0 || bm.width == 0)) return false;
  placement = {slot->bitmap_left, slot->bitmap_top, bm.width, bm.rows};
  out.resize(static_cast<std::size_t>(bm.width) * bm.rows);
  for (unsigned r = 0; r < bm.rows; ++r) {
    // Rows are copied one at a time through the pitch, packing them tightly at width bytes each.
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
    std::copy(row, row + bm.width, out.begin() + static_cast<std::ptrdiff_t>(r) * bm.width);
  }
  return true;
}

void set_size(FT_Face face, float size) {
  // The size goes in 26.6 fixed point at 72 dpi, so points equal pixels (16.0 becomes 1024). A
  // width of 0 means it is the same as the height.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0F)), 72, 72);
}

// Colour layers (COLR with palette 0), composed front to back over
// transparent black.
std::optional<GlyphImage> color_outline(FT_Face face, FT_UInt gid, float size, FT_Int32 load_flags) {
  // Returns nothing when the face has no colour, is not scalable, or the glyph has no layers, so
  // the caller falls back to the next source.
  if (!FT_HAS_COLOR(face) || !FT_IS_SCALABLE(face)) return std::nullopt;
  FT_LayerIterator iterator{};
  FT_UInt layer_glyph = 0, color_index = 0;
  // This first call both tests for layers and fetches the first layer glyph and colour index.
  if (!FT_Get_Color_Glyph_Layer(face, gid, &layer_glyph, &color_index, &iterator)) return std::nullopt;
  FT_Color* palette = nullptr;
  // Without palette 0, every layer is painted in the foreground colour below.
  if (FT_Palette_Select(face, 0, &palette) != 0) palette = nullptr;
  FT_Palette_Data pdata{};
  // pdata is zero-initialised, so if this call fails there are no palette entries and every layer
  // is black.
  FT_Palette_Data_Get(face, &pdata);
  set_size(face, size);

  std::vector<Layer> layers;
  do {
    Layer layer;
    // Index 0xFFFF is the COLR foreground colour. Out-of-range indices are also treated as
    // foreground.
    if (color_index == 0xFFFF || !palette || color_index >= pdata.num_palette_entries) {
      layer.color = FT_Color{0, 0, 0, 255};  // the foreground: opaque black
    } else {
      layer.color = palette[color_index];
    }
    // Inside a do-while, continue jumps to the loop condition, so a layer that fails to load,
    // render or copy is skipped and iteration goes on.
    if (FT_Load_Glyph(face, layer_glyph, load_flags | FT_LOAD_NO_BITMAP) != 0) continue;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    if (!take_gray(face->glyph, layer.coverage, layer.placement)) continue;
    layers.push_back(std::move(layer));
  } while (FT_Get_Color_Glyph_Layer(face, gid, &layer_glyph, &color_index, &iterator));

  // The bounds start inverted. top and bottom are in y-up coordinates, so top takes the maximum
  // and bottom the minimum.
  std::int32_t left = std::numeric_limits<std::int32_t>::max(), top = std::numeric_limits<std::int32_t>::min();
  std::int32_t right = std::numeric_limits<std::int32_t>::min(), bottom = std::numeric_limits<std::int32_t>::max();
  for (const auto& l : layers) {
    // Empty layers do not widen the bounds and, having zero height, paint nothing below.
    if (l.placement.width == 0 || l.placement.height == 0) continue;
    left = std::min(left, l.placement.left);
    top = std::max(top, l.placement.top);
    right = std::max(right, l.placement.left + static_cast<std::int32_t>(l.placement.width));
    bottom = std::min(bottom, l.placement.top - static_cast<std::int32_t>(l.placement.height));
  }
  GlyphImage image;
  image.source = {GlyphSource::Kind::ColorOutline, 0, 0.0F};
  image.content = GlyphContent::ColorImage;
  // With no ink this returns an empty ColorImage rather than nothing, so no fallback source is
  // tried.
  if (right <= left || top <= bottom) return image;  // layers without ink
  // Layers spanning left -1 to right 9 and top 12 down to bottom -3 give a 10 by 15 image.
  const std::uint32_t w = static_cast<std::uint32_t>(right - left), h = static_cast<std::uint32_t>(top - bottom);
  std::vector<float> acc(static_cast<std::size_t>(w) * h * 4, 0.0F);  // premultiplied
  for (const auto& l : layers) {
    const float cr = l.color.red / 255.0F, cg = l.color.green / 255.0F, cb = l.color.blue / 255.0F;
    const float ca = l.color.alpha / 255.0F;
    for (std::uint32_t r = 0; r < l.placement.height; ++r) {
      const std::uint32_t y = static_cast<std::uint32_t>(top - l.placement.top) + r;
      for (std::uint32_t c = 0; c < l.placement.width; ++c) {
        const std::uint32_t x = static_cast<std::uint32_t>(l.placement.left - left) + c;
        // The layer's alpha is its colour alpha times its coverage.
        const float a = ca * (l.coverage[static_cast<std::size_t>(r) * l.placement.width + c] / 255.0F);
        float* px = &acc[(static_cast<std::size_t>(y) * w + x) * 4];
        // Source-over in premultiplied form: each later layer is laid over what the earlier ones
        // accumulated.
        px[0] = cr * a + px[0] * (1.0F - a);
        px[1] = cg * a + px[1] * (1.0F - a);
        px[2] = cb * a + px[2] * (1.0F - a);
        px[3] = a + px[3] * (1.0F - a);
      }
    }
  }
  image.placement = {left, top, w, h};
  image.data.resize(acc.size());
  // The image is converted to straight alpha. For example, premultiplied red 0.25 at alpha 0.5
  // becomes 0.5, stored as 128.
  for (std::size_t i = 0; i < acc.size(); i += 4) {
    const float a = acc[i + 3];
    for (int k = 0; k < 3; ++k) {
      const float straight = a > 0.0F ? acc[i + k] / a : 0.0F;
      image.data[i + k] = static_cast<std::uint8_t>(std::clamp(std::lround(straight * 255.0F), 0L, 255L));
    }
    image.data[i + 3] = static_cast<std::uint8_t>(std::clamp(std::lround(a * 255.0F), 0L, 255L));
  }
  return image;
}

// The best-fitting colour bitmap strike, resized to the requested size.
std::optional<GlyphImage> color_bitmap(FT_Face face, FT_UInt gid, float size) {
  if (!FT_HAS_COLOR(face) || !FT_HAS_FIXED_SIZES(face) || face->num_fixed_sizes <= 0) return std::nullopt;
  int best = -1;
  float best_ppem = 0.0F;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    // y_ppem is 26.6 fixed point.
    const float ppem = static_cast<float>(face->available_sizes[i].y_ppem) / 64.0F;
    // While the best strike is below the request, any larger one wins; once it is at or above,
    // only a smaller one still at or above wins. The result is the smallest strike not below the
    // size, else the largest. With strikes 128, 20 and 64 and size 48, the pick is 64.
    const bool better = best < 0 || (best_ppem < size ? ppem > best_ppem : (ppem >= size && ppem < best_ppem));
    if (better) {
      best = i;
      best_ppem = ppem;
    }
  }
  if (best < 0 || best_ppem <= 0.0F || FT_Select_Size(face, best) != 0) return std::nullopt;
  if (FT_Load_Glyph(face, gid, FT_LOAD_COLOR) != 0) return std::nullopt;
  const FT_GlyphSlot slot = face->glyph;
  // Only BGRA colour bitmaps are taken; gray or mono strikes fall through to the outline.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return std::nullopt;
  const FT_Bitmap& bm = slot->bitmap;
  // A 64 ppem strike drawn at 48 gives s = 0.75, so a 136-pixel-wide bitmap becomes 102 pixels.
  const float s = size / best_ppem;
  const std::uint32_t sw = bm.width, sh = bm.rows;
  const std::uint32_t w = static_cast<std::uint32_t>(std::max(0L, std::lround(static_cast<float>(sw) * s)));
  const std::uint32_t h = static_cast<std::uint32_t>(std::max(0L, std::lround(static_cast<float>(sh) * s)));
  GlyphImage image;
  image.source = {GlyphSource::Kind::ColorBitmap, 0, best_ppem};
  image.content = GlyphContent::ColorImage;
  // The bearings are scaled and rounded with the same factor.
  image.placement = {static_cast<std::int32_t>(std::lround(static_cast<float>(slot->bitmap_left) * s)),
                     static_cast<std::int32_t>(std::lround(static_cast<float>(slot->bitmap_top) * s)), w, h};
  // Zero-filled, so target pixels that cover no source pixels stay transparent.
  image.data.assign(static_cast<std::size_t>(w) * h * 4, 0);
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return image;
  // Area average over the source pixels each target pixel covers, in
  // premultiplied colour; the result is un-premultiplied.
  for (std::uint32_t y = 0; y < h; ++y) {
    // Target row y covers source rows from y / s to (y + 1) / s, clipped to the bitmap height.
    const float y0 = static_cast<float>(y) / s, y1 = std::min(static_cast<float>(y + 1) / s, static_cast<float>(sh));
    for (std::uint32_t x = 0; x < w; ++x) {
      const float x0 = static_cast<float>(x) / s, x1 = std::min(static_cast<float>(x + 1) / s, static_cast<float>(sw));
      float sum[4] = {0, 0, 0, 0};
      float area = 0.0F;
      for (auto sy = static_cast<std::uint32_t>(y0); sy < sh && static_cast<float>(sy) < y1; ++sy) {
        // fy is the part of source row sy inside that span. x follows the same rule below.
        const float fy = std::min(y1, static_cast<float>(sy + 1)) - std::max(y0, static_cast<float>(sy));
        if (fy <= 0.0F) continue;
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(sy) * bm.pitch;
        for (auto sx = static_cast<std::uint32_t>(x0); sx < sw && static_cast<float>(sx) < x1; ++sx) {
          const float fx = std::min(x1, static_cast<float>(sx + 1)) - std::max(x0, static_cast<float>(sx));
          if (fx <= 0.0F) continue;
          const float wgt = fx * fy;
          const unsigned char* p = row + sx * 4;  // blue, green, red, alpha; premultiplied
          sum[0] += p[2] * wgt;
          sum[1] += p[1] * wgt;
          sum[2] += p[0] * wgt;
          sum[3] += p[3] * wgt;
          area += wgt;
        }
      }
      std::uint8_t* out = &image.data[(static_cast<std::size_t>(y) * w + x) * 4];
      // With no covered area, the pixel keeps its zero fill.
      if (area <= 0.0F) continue;
      // a stays in the 0 to 255 byte range, so un-premultiplying below multiplies by 255 / a.
      // Average red 64 at alpha 128 gives 127.5, stored as 128.
      const float a = sum[3] / area;
      out[3] = static_cast<std::uint8_t>(std::clamp(std::lround(a), 0L, 255L));
      for (int k = 0; k < 3; ++k) {
        const float straight = a > 0.0F ? (sum[k] / area) * 255.0F / a : 0.0F;
        out[k] = static_cast<std::uint8_t>(std::clamp(std::lround(straight), 0L, 255L));
      }
    }
  }
  return image;
}

std::optional<GlyphImage> outline(FT_Face face, FT_UInt gid, float size, FT_Int32 load_flags) {
  // The last resort gives a coverage mask. FT_LOAD_NO_BITMAP keeps embedded strikes from standing
  // in for the outline.
  if (!FT_IS_SCALABLE(face)) return std::nullopt;
  set_size(face, size);
  if (FT_Load_Glyph(face, gid, load_flags | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  GlyphImage image;
  image.source = {GlyphSource::Kind::Outline, 0, 0.0F};
  image.content = GlyphContent::Mask;
  if (!take_gray(face->glyph, image.data, image.placement)) return std::nullopt;
  return image;
}

}  // namespace

std::optional<GlyphImage> rasterize_glyph(FontSystem& font_system, RasterContext& context, const GlyphCacheKey& key) {
  // The font is looked up by face id and the key's weight.
  const SharedFont font = font_system.get_font(key.font_id, Weight{key.font_weight});
  if (!font) {
    TLOG_WARN(kTarget, "did not find font FaceId({}, {})", key.font_id.index, key.font_id.generation);
    return std::nullopt;
  }
  auto& impl = context.impl();
  // Null when the face failed to parse, now or on an earlier call.
  RasterFace* rf = impl.face_for(*font);
  if (!rf) return std::nullopt;
  FT_Face face = rf->face;

  // NaN and non-positive sizes are rejected; infinity passes this check and is capped by the min.
  float size = std::bit_cast<float>(key.font_size_bits);
  if (std::isnan(size) || size <= 0.0F) return std::nullopt;
  size = std::min(size, kMaxGlyphPixelSize);

  // The weight axis alone is set; every other axis stays at its default.
  if (!rf->default_coords.empty()) {
    // Coordinates are reset to the defaults on every call, because the cached face keeps whatever
    // a previous key set.
    impl.coords.assign(rf->default_coords.begin(), rf->default_coords.end());
    if (rf->weight_axis >= 0 && rf->weight_min <= rf->weight_max) {
      // An out-of-range weight is clamped: 950 on a 100 to 900 axis becomes 900, stored in 16.16.
      const float w = std::clamp(static_cast<float>(key.font_weight), rf->weight_min, rf->weight_max);
      impl.coords[static_cast<std::size_t>(rf->weight_axis)] = static_cast<FT_Fixed>(std::lround(w * 65536.0F));
    }
    FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(impl.coords.size()), impl.coords.data());
  }

  // Drawing offset and synthetic slant, applied to outlines as they load.
  float ox = subpixel_distance(key.x_subpixel), oy = subpixel_distance(key.y_subpixel);
  // Pixel fonts take a whole-pixel offset: Half or ThreeQuarters moves 1 pixel, smaller steps move
  // none.
  if (key.flags.contains(CacheKeyFlags::PIXEL_FONT)) {
    ox = key.x_subpixel >= SubpixelOffset::Half ? 1.0F : 0.0F;
    oy = key.y_subpixel >= SubpixelOffset::Half ? 1.0F : 0.0F;
  }
  // Identity in 16.16; the slant option only adds the xy shear term.
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  if (key.flags.contains(CacheKeyFlags::FAKE_ITALIC)) matrix.xy = static_cast<FT_Fixed>(std::lround(0.249328F * 65536.0F));
  // The offset is in 26.6 units, so a Quarter step becomes 16.
  FT_Vector delta{static_cast<FT_Pos>(std::lround(ox * 64.0F)), static_cast<FT_Pos>(std::lround(oy * 64.0F))};

  const FT_Int32 load_flags = key.flags.contains(CacheKeyFlags::DISABLE_HINTING) ? FT_LOAD_NO_HINTING : FT_LOAD_DEFAULT;
  const FT_UInt gid = key.glyph_id;
  // Installed before the colour layers, since each layer's outline is transformed as it loads.
  FT_Set_Transform(face, &matrix, &delta);
  std::optional<GlyphImage> image = color_outline(face, gid, size, load_flags);
  if (!image) {
    // Bitmaps are neither skewed nor moved by a fraction of a pixel.
    FT_Set_Transform(face, nullptr, nullptr);
    image = color_bitmap(face, gid, size);
  }
  if (!image) {
    // Reinstalled, because the bitmap attempt cleared it.
    FT_Set_Transform(face, &matrix, &delta);
    image = outline(face, gid, size, load_flags);
  }
  // Cleared so the cached face is left untransformed for later calls.
  FT_Set_Transform(face, nullptr, nullptr);
  return image;
}

}  // namespace quillery
