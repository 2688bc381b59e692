/*
 * Turns lumenplate layers into pixels on a software canvas and works out which pixels need
 * redrawing each frame. `damage` fingerprints every quad, image and text item of each layer as a
 * hash plus the rectangle it can touch, and compares these with the previous frame's prints to get
 * changed rectangles. `draw` then clears each region except where opaque quads will cover it, and
 * paints the layers in order (quads, then images, then text) through caches of decoded images,
 * rendered SVGs, glyph bitmaps, text layouts and shadow masks. Each cache entry carries a `used`
 * flag that drawing sets and `trim` clears, so entries not drawn between two trims are dropped.
 * `present` runs `damage`, may merge the regions into one box, and then runs `draw`.
 */
#include "toolkit/software/software_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <expected>
#include <functional>
#include <string_view>

#include "lumenplate/damage.h"
#include "lumenplate/image.h"
#include "lumenplate/text.h"
#include "lumenplate/text/cache.h"
#include "lumenplate/text/editor.h"
#include "lumenplate/text/paragraph.h"
#include "platform/log.h"
#include "platform/numeric.h"
#include "quillery/glyph_raster.h"
#include "toolkit/media.h"
#include "toolkit/software/raster.h"

namespace toolkit::software {

namespace {

// Glyph images are dropped wholesale past this many, keeping those the last
// frame drew.
constexpr std::size_t kGlyphCacheLimit = 8192;

// Builds a 64-bit fingerprint by folding values one at a time into a running state, starting from
// a fixed seed. Equal sequences of values give equal hashes, and order matters.
struct Hasher {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void u(std::uint64_t v) {
    // Each step mixes the new value with shifted copies of the current state, so the same values
    // fed in a different order usually give a different result.
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  }
  // Floats are hashed by their bit pattern, so 0.0 and -0.0 count as different values, while a NaN
  // with identical bits counts as equal.
  void f(float v) { u(std::bit_cast<std::uint32_t>(v)); }
  void color(const Color& c) {
    f(c.r);
    f(c.g);
    f(c.b);
    f(c.a);
  }
  void rect(const Rectangle& r) {
    f(r.x);
    f(r.y);
    f(r.width);
    f(r.height);
  }
  // Only the string's standard-library hash is folded in, not its characters.
  void text(std::string_view s) { u(std::hash<std::string_view>{}(s)); }
  void font(const Font& font) {
    u(static_cast<std::uint64_t>(font.family.kind));
    // The family name is hashed only for named families, so two fonts of another kind that share a
    // weight, stretch and style hash the same.
    if (font.family.kind == Family::Kind::Name) text(font.family.name);
    // Weight, stretch and style are packed into one value at bit offsets 16, 8 and 0.
    u(std::uint64_t{font.weight} << 16 | std::uint64_t{font.stretch} << 8 | font.style);
  }
  void transformation(const Transformation& t) {
    for (float v : t.m) f(v);
  }
  void background(const Background& b) {
    // A leading tag (0 for a solid colour, 1 for a gradient) keeps a colour from hashing the same
    // as a gradient whose fields happen to match.
    if (const auto* c = std::get_if<Color>(&b)) {
      u(0);
      color(*c);
      return;
    }
    const Gradient& g = std::get<Gradient>(b);
    u(1);
    f(g.angle);
    for (const auto& stop : g.stops) {
      // Gradient stops end at the first empty slot, and the slots after it are ignored.
      if (!stop) break;
      f(stop->offset);
      color(stop->color);
    }
  }
  // A buffer is fingerprinted by its font size, line height and the text of each line, not by its
  // layout.
  void buffer(const quillery::Buffer& b) {
    f(b.metrics().font_size);
    f(b.metrics().line_height);
    for (const auto& line : b.lines()) text(line.text);
  }
};

// Converts an 8-bit straight-alpha glyph colour to the renderer's packed premultiplied form, with
// its alpha scaled by the text's opacity.
std::uint32_t premultiply_packed(quillery::Color c, float alpha) {
  const Color straight{static_cast<float>(c.r()) / 255.0f, static_cast<float>(c.g()) / 255.0f,
                       static_cast<float>(c.b()) / 255.0f, static_cast<float>(c.a()) / 255.0f * alpha};
  return premultiply(straight);
}

// A glyph bitmap depends on the glyph and on its premultiplied colour, so the same glyph drawn in
// two colours occupies two cache entries.
struct GlyphKey {
  quillery::GlyphCacheKey key;
  std::uint32_t color = 0;  // premultiplied
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept {
    // Scaling the colour by a large odd constant spreads nearby colours across the hash bits
    // before they are combined with the glyph key's hash.
    return quillery::GlyphCacheKeyHash{}(k.key) ^ (static_cast<std::size_t>(k.color) * 0x9E3779B97F4A7C15ull);
  }
};

// A rendered glyph; an empty pixmap when the glyph has nothing to draw.
struct Glyph {
  Pixmap pixmap;
  int left = 0;
  int top = 0;
  // Set whenever the glyph is looked up, and cleared by `trim`.
  bool used = true;
};

struct SvgKey {
  int width = 0;
  int height = 0;
  // Present only for tinted SVGs. It holds the premultiplied, fully opaque tint, and a render with
  // a different tint is a separate entry.
  std::optional<std::uint32_t> tint;
  friend bool operator==(const SvgKey&, const SvgKey&) = default;
};
struct SvgKeyHash {
  std::size_t operator()(const SvgKey& k) const noexcept {
    // Adding 1 to the tint makes an untinted key hash differently from a key with a tint of 0.
    return static_cast<std::size_t>(k.width) * 73856093u ^ static_cast<std::size_t>(k.height) * 19349663u ^
           (k.tint ? *k.tint + 1u : 0u);
  }
};

// One SVG handle, parsed once, with its renders at each pixel size and tint it has been drawn
// with.
struct SvgEntry {
  std::shared_ptr<SvgDocument> document;  // null: the handle could not be parsed
  struct Render {
    Pixmap pixmap;
    bool used = true;
  };
  std::unordered_map<SvgKey, Render, SvgKeyHash> renders;
  bool used = true;
};

struct ImageEntry {
  // A failed load is kept as its error, so a broken image is decoded only once and is then skipped
  // on every frame.
  std::expected<Pixmap, lumenplate::ImageError> pixmap;
  bool used = true;
};

// One drawn item: `hash` covers everything that affects its pixels, and `rect` is the area those
// pixels can reach.
struct Fingerprint {
  std::uint64_t hash;
  Rectangle rect;
};
struct LayerPrint {
  Rectangle bounds;
  // Kept sorted so that two frames' prints can be compared with one linear merge.
  std::vector<Fingerprint> items;  // sorted by hash
};

// Returns an empty rectangle when the two do not overlap.
Rectangle cut(const Rectangle& r, const Rectangle& to) {
  return r.intersection(to).value_or(Rectangle{});
}


// The pixels where an opaque quad replaces whatever lies beneath it: inside
// its anti-aliased edges, between its rounded corners, within its layer's
// clip. Clearing them first would be undone, whatever order things are
// drawn in.
std::vector<PixelRect> opaque_cover(std::span<const lumenplate::SoftwareLayer> layers, float scale) {
  std::vector<PixelRect> out;
  for (const auto& layer : layers) {
    const PixelRect clip = PixelRect::covering(layer.bounds);
    for (const auto& [quad, background] : layer.quads) {
      const Color* solid = std::get_if<Color>(&background);
      // Only a fully opaque solid fill hides what lies beneath it. Gradients and translucent fills
      // do not.
      if (!solid || solid->a < 1) continue;
      // A translucent border lets the background show through its ring, so such a quad is skipped.
      if (quad.border.width > 0 && quad.border.color.a < 1) continue;
      Rectangle b = quad.bounds;
      // Snapping rounds the edges to whole pixels, matching where the quad is actually filled.
      if (quad.snap) {
        const float x = std::round(b.x);
        const float y = std::round(b.y);
        b = {x, y, std::round(b.x + b.width) - x, std::round(b.y + b.height) - y};
      }
      const auto& c = quad.border.radius.corners;
      // The largest corner radius, in device pixels, is taken off the top and bottom so that the
      // rounded corners stay out of the rectangle. A radius that is not finite skips the quad.
      const float r = std::max({c[0], c[1], c[2], c[3], 0.0f}) * scale;
      if (!std::isfinite(r) || !(b.width > 0) || !(b.height > 0)) continue;
      // Example: bounds (10.3, 20, 100 × 40) with r = 6 give columns 11..110 and rows 26..54. The
      // edges are rounded inwards, so partly covered pixels are excluded.
      const PixelRect inside{platform::saturating_cast<int>(std::ceil(b.x)), platform::saturating_cast<int>(std::ceil(b.y + r)),
                             platform::saturating_cast<int>(std::floor(b.x + b.width)),
                             platform::saturating_cast<int>(std::floor(b.y + b.height - r))};
      const PixelRect kept = inside.intersect(clip);
      // Rectangles 16 pixels wide or narrower are dropped, since they save too little clearing to
      // be worth checking per row.
      if (kept.width() > 16 && !kept.empty()) out.push_back(kept);
    }
  }
  return out;
}

// Clears the pixels of `region` that no rectangle of `cover` holds.
void clear_uncovered(Canvas& canvas, const PixelRect& region, std::uint32_t clear, std::span<const PixelRect> cover) {
  // For each row, the cover rectangles that cross it are cut to the region; only the gaps between
  // them are filled with the clear colour.
  std::vector<std::pair<int, int>> spans;
  for (int y = region.y0; y < region.y1; ++y) {
    spans.clear();
    for (const PixelRect& c : cover) {
      if (y < c.y0 || y >= c.y1) continue;
      const int a = std::max(c.x0, region.x0), b = std::min(c.x1, region.x1);
      if (a < b) spans.emplace_back(a, b);
    }
    std::uint32_t* row = canvas.row(y);
    if (spans.empty()) {
      fill_pixels(row + region.x0, region.width(), clear);
      continue;
    }
    // Spans are sorted by start. `x` is the first pixel not yet handled, so overlapping spans are
    // skipped only once. Example: region 0..100 with spans [10,30) and [20,50) fills 0..10 and
    // then 50..100.
    std::sort(spans.begin(), spans.end());
    int x = region.x0;
    for (const auto& [a, b] : spans) {
      if (a > x) fill_pixels(row + x, a - x, clear);
      x = std::max(x, b);
    }
    if (x < region.x1) fill_pixels(row + x, region.x1 - x, clear);
  }
}

}  // namespace

// State that lasts between frames: the caches, the previous frame's prints used for damage, and a
// pointer to the owner's statistics.
struct SoftwareRenderer::Impl {
  lumenplate::TextCache text_cache;
  quillery::RasterContext raster;
  std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
  ShadowCache shadows;
  std::unordered_map<std::uint64_t, ImageEntry> images;
  std::unordered_map<std::uint64_t, SvgEntry> svgs;
  // Text cache hashes found by `prepare`, looked up by layer index and text index when drawing.
  // The outer vector grows but never shrinks.
  std::vector<std::vector<lumenplate::TextHash>> prepared;  // per layer, per text item

  // The prints and viewport from the last `damage` call. An empty viewport means the next call
  // damages everything.
  std::vector<LayerPrint> previous;
  std::optional<Rectangle> previous_viewport;

  // Points at the owning renderer's `stats_`, set in the constructor. Every cache fill increments
  // one of its counters.
  RenderStats* stats = nullptr;

  // ---- damage ----

  static std::vector<LayerPrint> prints(std::span<const lumenplate::SoftwareLayer> layers, float scale);

  // ---- caches ----

  const Pixmap* image(const Image& image) {
    auto it = images.find(image.handle.id);
    if (it == images.end()) {
      // Decoded only on the first request for a handle id. Later lookups, whether the decode
      // succeeded or failed, reuse the entry.
      auto loaded = lumenplate::load_image(image.handle);
      ImageEntry entry{std::unexpected(lumenplate::ImageError{lumenplate::ImageError::Kind::Io, {}}), true};
      if (loaded) {
        Pixmap p;
        p.width = static_cast<int>(loaded->width);
        p.height = static_cast<int>(loaded->height);
        p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
        const std::uint8_t* src = loaded->pixels.data();
        // Converts straight RGBA bytes to premultiplied ARGB, rounding to the nearest value.
        // Example: a channel of 200 with alpha 128 gives (200·128 + 127) / 255 = 100.
        for (std::size_t i = 0; i < p.pixels.size(); ++i, src += 4) {
          const std::uint32_t a = src[3];
          const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
          p.pixels[i] = a << 24 | mul(src[0]) << 16 | mul(src[1]) << 8 | mul(src[2]);
        }
        entry.pixmap = std::move(p);
      } else {
        TLOG_WARN("toolkit::image", "Could not load an image: {}", loaded.error().message);
        entry.pixmap = std::unexpected(loaded.error());
      }
      // Counted whether or not the decode succeeded.
      ++stats->images_decoded;
      it = images.emplace(image.handle.id, std::move(entry)).first;
    }
    it->second.used = true;
    return it->second.pixmap ? &*it->second.pixmap : nullptr;
  }

  const Pixmap* svg(const Svg& svg, int width, int height) {
    auto it = svgs.find(svg.handle.id);
    // The document is parsed once per handle id. If it could not be parsed, a null document is
    // stored and no render is ever attempted.
    if (it == svgs.end()) it = svgs.emplace(svg.handle.id, SvgEntry{SvgDocument::open(svg.handle), {}, true}).first;
    SvgEntry& entry = it->second;
    entry.used = true;
    // The entry still counts as used when no pixmap can be returned, so an unparsable handle is
    // not parsed again while it keeps being drawn.
    if (!entry.document || width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
    // The tint is forced fully opaque. The SVG's own alpha and the item's opacity still fade it
    // later.
    SvgKey key{width, height, svg.color ? std::optional(premultiply(svg.color->with_alpha(1))) : std::nullopt};
    auto r = entry.renders.find(key);
    if (r == entry.renders.end()) {
      Pixmap p;
      p.width = width;
      p.height = height;
      p.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      // If rendering fails, the pixmap is left fully transparent and is cached anyway, so a
      // failing size is not rendered again.
      if (!entry.document->render(width, height, p.pixels.data())) p.pixels.assign(p.pixels.size(), 0);
      if (key.tint) {
        // Every drawn pixel takes the tint, keeping its coverage.
        for (auto& px : p.pixels) px = scale_pixel(*key.tint, px >> 24);
      }
      ++stats->svgs_rendered;
      r = entry.renders.emplace(key, SvgEntry::Render{std::move(p), true}).first;
    }
    r->second.used = true;
    return &r->second.pixmap;
  }

  const Glyph& glyph(quillery::FontSystem& fonts, const quillery::GlyphCacheKey& key, std::uint32_t color,
                     float alpha) {
    // `try_emplace` both finds the glyph and reserves its slot. The glyph is rasterized only when
    // the slot is new.
    auto [it, inserted] = glyphs.try_emplace(GlyphKey{key, color});
    Glyph& g = it->second;
    g.used = true;
    if (!inserted) return g;
    ++stats->glyph_rasterizations;
    auto image = quillery::rasterize_glyph(fonts, raster, key);
    // An empty or failed raster leaves an empty pixmap in the cache, so the glyph is skipped from
    // then on without being rasterized again.
    if (!image || image->placement.width == 0 || image->placement.height == 0) return g;
    g.left = image->placement.left;
    g.top = image->placement.top;
    g.pixmap.width = static_cast<int>(image->placement.width);
    g.pixmap.height = static_cast<int>(image->placement.height);
    const std::size_t count = static_cast<std::size_t>(g.pixmap.width) * static_cast<std::size_t>(g.pixmap.height);
    g.pixmap.pixels.resize(count);
    if (image->content == quillery::GlyphContent::ColorImage && image->data.size() >= count * 4) {
      // Colour glyphs (emoji) keep their own colours. Only the text opacity, clamped to 0..1 and
      // scaled to 0..255, fades them.
      const std::uint32_t fade = platform::saturating_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = &image->data[i * 4];
        const std::uint32_t a = s[3];
        const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        g.pixmap.pixels[i] = scale_pixel(a << 24 | mul(s[0]) << 16 | mul(s[1]) << 8 | mul(s[2]), fade);
      }
    } else if (image->data.size() >= count) {
      // Mask glyphs use each coverage byte to scale the premultiplied text colour. If the data is
      // too short, the pixels stay transparent.
      for (std::size_t i = 0; i < count; ++i) g.pixmap.pixels[i] = scale_pixel(color, image->data[i]);
    }
    return g;
  }

  // ---- drawing ----

  void draw_buffer(quillery::FontSystem& fonts, Canvas& canvas, const PixelRect& clip, const quillery::Buffer& buffer,
                   Point origin, float scale, const Color& color) {
    const std::uint32_t text_color = premultiply(color);
    const float clip_top = static_cast<float>(clip.y0);
    const float clip_bottom = static_cast<float>(clip.y1);
    for (const quillery::LayoutRun& run : buffer.layout_runs()) {
      const float top = origin.y + run.line_top * scale;
      const float bottom = top + run.line_height * scale;
      // Glyphs may reach a little past their line.
      const float margin = run.line_height * scale;
      // Lines whose extended band misses the clip are skipped without touching the glyph cache.
      // Example: line_height 20 at scale 2 gives a margin of 40 pixels above and below the line.
      if (bottom + margin < clip_top || top - margin > clip_bottom) continue;
      const float baseline = origin.y + run.line_y * scale;
      for (const quillery::LayoutGlyph& g : run.glyphs) {
        const quillery::DeviceGlyph d = quillery::device_glyph(g, origin.x, baseline, scale);
        // A glyph with its own colour keeps that colour but takes the text's opacity. Otherwise it
        // uses the item's colour.
        const std::uint32_t c = g.color_opt ? premultiply_packed(*g.color_opt, color.a) : text_color;
        const Glyph& image = glyph(fonts, d.key, c, color.a);
        if (image.pixmap.pixels.empty()) continue;
        // `top` is measured upwards from the baseline, so it is subtracted from the device y.
        blit(canvas, clip, image.pixmap, d.x + image.left, d.y - image.top);
        ++stats->glyphs_drawn;
      }
    }
  }

  void draw_text(quillery::FontSystem& fonts, Canvas& canvas, const PixelRect& clip, const lumenplate::TextItem& item,
                 lumenplate::TextHash hash) {
    std::visit(
        [&](const auto& i) {
          using T = std::decay_t<decltype(i)>;
          if constexpr (std::is_same_v<T, lumenplate::CachedItem>) {
            // The layout was allocated by `prepare` for this frame under this hash. Without a font
            // system the hash is 0 and nothing is drawn.
            const lumenplate::TextCacheEntry* entry = text_cache.get(hash);
            if (!entry) return;
            const PixelRect c = clip.intersect(PixelRect::covering(i.clip_bounds));
            if (c.empty()) return;
            Point at = i.bounds.position();
            // Alignment shifts the origin by the laid-out size. Centred text starts half its
            // measured width left of the anchor, and right-aligned text a full width left.
            if (i.horizontal_alignment == halign::center) at.x -= entry->min_bounds.width / 2;
            if (i.horizontal_alignment == halign::right) at.x -= entry->min_bounds.width;
            if (i.vertical_alignment == valign::center) at.y -= entry->min_bounds.height / 2;
            if (i.vertical_alignment == valign::bottom) at.y -= entry->min_bounds.height;
            draw_buffer(fonts, canvas, c, entry->buffer, at, 1, i.color);
          } else if constexpr (std::is_same_v<T, lumenplate::ParagraphItem>) {
            // Paragraphs, editors and raw buffers are held weakly. One that has already been
            // released simply draws nothing.
            const auto paragraph = i.paragraph.lock();
            if (!paragraph) return;
            const PixelRect c = clip.intersect(PixelRect::covering(i.transformation.map(i.clip_bounds)));
            if (c.empty()) return;
            draw_buffer(fonts, canvas, c, paragraph->buffer, i.transformation.map(i.position),
                        i.transformation.scale_factor(), i.color);
          } else if constexpr (std::is_same_v<T, lumenplate::EditorItem>) {
            const auto editor = i.editor.lock();
            if (!editor) return;
            const PixelRect c = clip.intersect(PixelRect::covering(i.transformation.map(i.clip_bounds)));
            if (c.empty()) return;
            draw_buffer(fonts, canvas, c, editor->editor.buffer(), i.transformation.map(i.position),
                        i.transformation.scale_factor(), i.color);
          } else {
            const auto buffer = i.buffer.lock();
            if (!buffer) return;
            const PixelRect c = clip.intersect(PixelRect::covering(i.clip_bounds));
            if (c.empty()) return;
            draw_buffer(fonts, canvas, c, *buffer, i.position, 1, i.color);
          }
        },
        item);
  }

  void draw_quad(Canvas& canvas, const PixelRect& clip, Quad quad, const Background& background, float scale) {
    // Only sizes given in logical units are scaled here. The bounds are already in device pixels.
    if (scale != 1) {
      quad.border.width *= scale;
      for (float& r : quad.border.radius.corners) r *= scale;
      quad.shadow.offset = quad.shadow.offset * scale;
      quad.shadow.blur_radius *= scale;
    }
    if (quad.shadow.color.a > 0) {
      RoundedRect shape{quad.bounds + quad.shadow.offset, quad.border.radius.corners};
      // An opaque quad hides the shadow beneath its inside, away from its
      // rounded corners and anti-aliased edges.
      PixelRect covered;
      const Color* solid = std::get_if<Color>(&background);
      // The quad hides its own shadow only when it is opaque: a solid fill with alpha 1, and a
      // border that is either absent or opaque.
      if (solid && solid->a >= 1 && (quad.border.width <= 0 || quad.border.color.a >= 1)) {
        const float r = std::max({quad.border.radius.corners[0], quad.border.radius.corners[1],
                                  quad.border.radius.corners[2], quad.border.radius.corners[3], 0.0f});
        // Shrinking by the largest radius plus one pixel keeps the corners and the anti-aliased
        // edge out of the covered area. Example: bounds (0, 0, 100 × 50) with r = 8 give pixels
        // 9..91 × 9..41.
        const Rectangle inside = quad.bounds.expand(-(r + 1));
        if (inside.width > 0 && inside.height > 0) {
          covered = PixelRect{platform::saturating_cast<int>(std::ceil(inside.x)),
                              platform::saturating_cast<int>(std::ceil(inside.y)),
                              platform::saturating_cast<int>(std::floor(inside.x + inside.width)),
                              platform::saturating_cast<int>(std::floor(inside.y + inside.height))};
        }
      }
      // The shadow is drawn before the fill so that the quad paints over it.
      shadows.draw(canvas, clip, shape, quad.shadow.blur_radius, quad.shadow.color, covered);
    }
    fill_quad(canvas, clip, quad, background);
  }

  void draw_image(Canvas& canvas, const PixelRect& clip, const lumenplate::ImageItem& item) {
    if (const auto* raster_item = std::get_if<lumenplate::RasterItem>(&item)) {
      const PixelRect c = clip.intersect(PixelRect::covering(raster_item->clip_bounds));
      if (c.empty()) return;
      const Pixmap* p = image(raster_item->image);
      if (!p) return;
      Rectangle b = raster_item->bounds;
      // Snapping rounds the size separately from the position, so a snapped image may end up a
      // pixel wider or narrower than its edges would suggest.
      if (raster_item->image.snap) b = {std::round(b.x), std::round(b.y), std::round(b.width), std::round(b.height)};
      draw_pixmap(canvas, c, *p, b, raster_item->image.filter_method, raster_item->image.rotation,
                  raster_item->image.opacity);
      return;
    }
    const auto& vector_item = std::get<lumenplate::VectorItem>(item);
    const PixelRect c = clip.intersect(PixelRect::covering(vector_item.clip_bounds));
    if (c.empty()) return;
    // Rendered at the pixel size it is drawn at, on whole pixels, so that
    // icons stay sharp.
    const Rectangle& b = vector_item.bounds;
    // The SVG is rendered at the rounded size, and never smaller than 1 × 1, so a zero-size item
    // still asks for a valid render.
    const int w = std::max(1, platform::saturating_cast<int>(std::lround(b.width)));
    const int h = std::max(1, platform::saturating_cast<int>(std::lround(b.height)));
    const Pixmap* p = svg(vector_item.svg, w, h);
    if (!p) return;
    const Rectangle at{std::round(b.x), std::round(b.y), static_cast<float>(w), static_cast<float>(h)};
    draw_pixmap(canvas, c, *p, at, FilterMethod::Linear, vector_item.svg.rotation, vector_item.svg.opacity);
  }

  void prepare(quillery::FontSystem* fonts, std::span<const lumenplate::SoftwareLayer> layers) {
    // The per-layer hash lists are reset on every frame. With no font system they stay 0 and
    // cached text is skipped.
    prepared.resize(std::max(prepared.size(), layers.size()));
    for (std::size_t l = 0; l < layers.size(); ++l) {
      const auto& layer = layers[l];
      auto& hashes = prepared[l];
      hashes.assign(layer.text.size(), 0);
      for (std::size_t t = 0; t < layer.text.size() && fonts; ++t) {
        const auto* cached = std::get_if<lumenplate::CachedItem>(&layer.text[t]);
        if (!cached) continue;
        lumenplate::TextCacheKey key;
        key.content = cached->content;
        key.size = cached->size;
        key.line_height = cached->line_height;
        key.font = cached->font;
        key.bounds = cached->bounds.size();
        key.shaping = cached->shaping;
        key.wrapping = cached->wrapping;
        key.ellipsis = cached->ellipsis;
        key.horizontal_alignment = cached->horizontal_alignment;
        // `allocate` returns an existing entry or lays out a new one. The growth in entry count is
        // the number of new layouts.
        const std::size_t before = text_cache.entry_count();
        hashes[t] = text_cache.allocate(*fonts, key).hash;
        stats->text_layouts += text_cache.entry_count() - before;
      }
    }
  }

  // An entry is kept only if it was marked used since the previous trim, and its flag is cleared
  // so that the next frame must mark it again.
  void trim() {
    text_cache.trim();
    shadows.trim();
    for (auto it = images.begin(); it != images.end();) {
      if (!it->second.used) {
        it = images.erase(it);
      } else {
        it->second.used = false;
        ++it;
      }
    }
    for (auto it = svgs.begin(); it != svgs.end();) {
      if (!it->second.used) {
        it = svgs.erase(it);
        continue;
      }
      it->second.used = false;
      auto& renders = it->second.renders;
      for (auto r = renders.begin(); r != renders.end();) {
        if (!r->second.used) {
          r = renders.erase(r);
        } else {
          r->second.used = false;
          ++r;
        }
      }
      ++it;
    }
    // Glyphs are evicted only once the cache passes its limit, and then every glyph the last frame
    // did not draw goes at once.
    if (glyphs.size() > kGlyphCacheLimit) {
      std::erase_if(glyphs, [](const auto& g) { return !g.second.used; });
    }
    for (auto& [key, g] : glyphs) g.used = false;
  }
};

// Fingerprints each item of each layer. A change to anything that affects an item's pixels changes
// its hash, and the rectangle also covers its shadow, rotation or glyph overhang.
std::vector<LayerPrint> SoftwareRenderer::Impl::prints(std::span<const lumenplate::SoftwareLayer> layers, float scale) {
  std::vector<LayerPrint> out(layers.size());
  for (std::size_t l = 0; l < layers.size(); ++l) {
    const auto& layer = layers[l];
    LayerPrint& print = out[l];
    print.bounds = layer.bounds;
    for (const auto& [quad, background] : layer.quads) {
      Hasher h;
      h.rect(quad.bounds);
      h.color(quad.border.color);
      h.f(quad.border.width);
      for (float r : quad.border.radius.corners) h.f(r);
      h.color(quad.shadow.color);
      h.f(quad.shadow.offset.x);
      h.f(quad.shadow.offset.y);
      h.f(quad.shadow.blur_radius);
      h.u(quad.snap);
      h.background(background);
      Rectangle r = quad.bounds;
      if (quad.shadow.color.a > 0) {
        // The shadow's blurred edge is counted as reaching one and a half times the blur radius,
        // plus a pixel, around the offset bounds.
        const float reach = quad.shadow.blur_radius * 1.5f * scale + 1;
        r = r.union_with((quad.bounds + quad.shadow.offset * scale).expand(reach));
      }
      // The extra pixel covers anti-aliased edges that fall partly outside the bounds.
      print.items.push_back({h.h, r.expand(1)});
    }
    for (const auto& image : layer.images) {
      Hasher h;
      Rectangle r;
      if (const auto* raster_item = std::get_if<lumenplate::RasterItem>(&image)) {
        h.u(1);
        h.u(raster_item->image.handle.id);
        h.u(static_cast<std::uint64_t>(raster_item->image.filter_method));
        h.f(raster_item->image.rotation);
        h.f(raster_item->image.opacity);
        h.rect(raster_item->clip_bounds);
        // Only the part inside the clip can change pixels.
        r = cut(raster_item->bounds, raster_item->clip_bounds);
        // A rotated image can reach anywhere within a circle whose diameter is the rectangle's
        // diagonal. The square around that circle, cut to the clip, is used instead.
        if (raster_item->image.rotation != 0) {
          const float reach = std::hypot(r.width, r.height) / 2;
          const Point c = raster_item->bounds.center();
          r = cut(Rectangle{c.x - reach, c.y - reach, 2 * reach, 2 * reach}, raster_item->clip_bounds);
        }
        h.rect(raster_item->bounds);
      } else {
        const auto& v = std::get<lumenplate::VectorItem>(image);
        h.u(2);
        h.u(v.svg.handle.id);
        if (v.svg.color) h.color(*v.svg.color);
        h.f(v.svg.rotation);
        h.f(v.svg.opacity);
        h.rect(v.bounds);
        h.rect(v.clip_bounds);
        r = cut(v.bounds, v.clip_bounds);
        if (v.svg.rotation != 0) {
          const float reach = std::hypot(v.bounds.width, v.bounds.height) / 2;
          const Point c = v.bounds.center();
          r = cut(Rectangle{c.x - reach, c.y - reach, 2 * reach, 2 * reach}, v.clip_bounds);
        }
      }
      print.items.push_back({h.h, r.expand(1)});
    }
    for (const auto& item : layer.text) {
      const auto seen = lumenplate::visible_bounds(item);
      if (!seen) continue;
      Hasher h;
      // Glyphs can spill past their layout box: by 2 pixels, plus half the font size once the item
      // type is known.
      float reach = 2;
      std::visit(
          [&](const auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, lumenplate::CachedItem>) {
              h.u(1);
              h.text(i.content);
              h.f(i.size);
              h.f(i.line_height);
              h.rect(i.bounds);
              h.color(i.color);
              h.rect(i.clip_bounds);
              h.font(i.font);
              h.u(std::uint64_t{i.horizontal_alignment} | std::uint64_t{i.vertical_alignment} << 8 |
                  std::uint64_t{i.shaping} << 16 | std::uint64_t{i.wrapping} << 24 | std::uint64_t{i.ellipsis} << 32);
              reach += i.size / 2;
            } else if constexpr (std::is_same_v<T, lumenplate::ParagraphItem>) {
              h.u(2);
              const auto p = i.paragraph.lock();
              // The object's address is hashed, so replacing a paragraph with a new one counts as
              // a change even when its text is identical.
              h.u(reinterpret_cast<std::uintptr_t>(p.get()));
              if (p) {
                h.buffer(p->buffer);
                h.font(p->font);
                h.f(p->min_bounds.width);
                h.f(p->min_bounds.height);
                reach += p->buffer.metrics().font_size * i.transformation.scale_factor() / 2;
              }
              h.f(i.position.x);
              h.f(i.position.y);
              h.color(i.color);
              h.rect(i.clip_bounds);
              h.transformation(i.transformation);
            } else if constexpr (std::is_same_v<T, lumenplate::EditorItem>) {
              h.u(3);
              const auto e = i.editor.lock();
              h.u(reinterpret_cast<std::uintptr_t>(e.get()));
              if (e) {
                h.buffer(e->editor.buffer());
                reach += e->editor.buffer().metrics().font_size * i.transformation.scale_factor() / 2;
              }
              h.f(i.position.x);
              h.f(i.position.y);
              h.color(i.color);
              h.rect(i.clip_bounds);
              h.transformation(i.transformation);
            } else {
              h.u(4);
              const auto b = i.buffer.lock();
              h.u(reinterpret_cast<std::uintptr_t>(b.get()));
              if (b) h.buffer(*b);
              h.f(i.position.x);
              h.f(i.position.y);
              h.color(i.color);
              h.rect(i.clip_bounds);
            }
          },
          item);
      print.items.push_back({h.h, seen->expand(reach)});
    }
    // Sorting by hash makes `damage`'s merge pair up unchanged items regardless of their draw
    // order.
    std::sort(print.items.begin(), print.items.end(),
              [](const Fingerprint& a, const Fingerprint& b) { return a.hash < b.hash; });
  }
  return out;
}

// The statistics pointer is fixed here, so the caches can update `stats_` directly.
SoftwareRenderer::SoftwareRenderer() : impl_(std::make_unique<Impl>()) { impl_->stats = &stats_; }
SoftwareRenderer::~SoftwareRenderer() = default;

void SoftwareRenderer::invalidate() {
  // Forgetting the previous prints makes the next `damage` call return the whole viewport.
  impl_->previous.clear();
  impl_->previous_viewport.reset();
}

std::vector<PixelRect> SoftwareRenderer::damage(std::span<const lumenplate::SoftwareLayer> layers,
                                                const Rectangle& viewport, float scale) {
  std::vector<LayerPrint> now = Impl::prints(layers, scale);
  const PixelRect whole = PixelRect::covering(viewport);
  std::vector<PixelRect> out;
  // On the first frame, or after a viewport change, the whole viewport is damaged. The prints are
  // stored so that the next frame can compare against them.
  if (!impl_->previous_viewport || !(*impl_->previous_viewport == viewport)) {
    impl_->previous = std::move(now);
    impl_->previous_viewport = viewport;
    if (!whole.empty()) out.push_back(whole);
    return out;
  }
  std::vector<Rectangle> rects;
  const auto& before = impl_->previous;
  const std::size_t common = std::min(before.size(), now.size());
  // Damage is kept only where it lies inside the item's layer and inside the viewport.
  const auto add = [&](const Rectangle& r, const Rectangle& layer_bounds) {
    if (auto seen = r.intersection(layer_bounds)) {
      if (auto in_view = seen->intersection(viewport)) rects.push_back(*in_view);
    }
  };
  for (std::size_t l = 0; l < std::max(before.size(), now.size()); ++l) {
    // Layers that exist in only one of the two frames damage every one of their items.
    if (l >= common) {
      const LayerPrint& only = l < before.size() ? before[l] : now[l];
      for (const auto& item : only.items) add(item.rect, only.bounds);
      continue;
    }
    const LayerPrint& a = before[l];
    const LayerPrint& b = now[l];
    // When a layer's bounds move, everything in it may have moved, so both its old and new items
    // are damaged.
    if (!(a.bounds == b.bounds)) {
      for (const auto& item : a.items) add(item.rect, a.bounds);
      for (const auto& item : b.items) add(item.rect, b.bounds);
      continue;
    }
    // Merges two hash-sorted lists. A hash found on only one side marks an item that appeared or
    // disappeared, and its rectangle is damaged.
    std::size_t i = 0, j = 0;
    while (i < a.items.size() || j < b.items.size()) {
      if (j == b.items.size() || (i < a.items.size() && a.items[i].hash < b.items[j].hash)) {
        add(a.items[i++].rect, a.bounds);
      } else if (i == a.items.size() || b.items[j].hash < a.items[i].hash) {
        add(b.items[j++].rect, b.bounds);
      } else {
        // Matching hashes mean the item is unchanged. Duplicates pair off one to one, so a surplus
        // copy on either side is still damaged.
        ++i;
        ++j;
      }
    }
  }
  impl_->previous = std::move(now);
  // The changed rectangles are grouped, then widened to whole pixels and cut to the viewport.
  for (const Rectangle& r : lumenplate::group_damage(std::move(rects), viewport)) {
    const PixelRect p = PixelRect::covering(r).intersect(whole);
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

void SoftwareRenderer::draw(std::span<const lumenplate::SoftwareLayer> layers, Canvas& canvas, Color background,
                            std::span<const PixelRect> regions, float scale) {
  // With no regions there is nothing to draw, and the caches are not trimmed either.
  if (regions.empty()) return;
  Impl& impl = *impl_;
  const auto run = [&](quillery::FontSystem* fonts) {
    impl.prepare(fonts, layers);
    const std::uint32_t clear = premultiply(background);
    // Computed once per frame and shared by every region.
    const std::vector<PixelRect> cover = opaque_cover(layers, scale);
    for (const PixelRect& region_in : regions) {
      const PixelRect region = region_in.intersect(canvas.bounds());
      if (region.empty()) continue;
      ++stats_.regions_drawn;
      // Pixels under opaque quads are not cleared first, since those quads overwrite them. Every
      // other pixel is reset to the background before the layers are painted.
      clear_uncovered(canvas, region, clear, cover);
      for (std::size_t l = 0; l < layers.size(); ++l) {
        const auto& layer = layers[l];
        // Each layer is drawn only where its bounds meet the region, so later layers paint over
        // earlier ones.
        const PixelRect clip = region.intersect(PixelRect::covering(layer.bounds));
        if (clip.empty()) continue;
        for (const auto& [quad, bg] : layer.quads) impl.draw_quad(canvas, clip, quad, bg, scale);
        for (const auto& image : layer.images) impl.draw_image(canvas, clip, image);
        if (fonts) {
          for (std::size_t t = 0; t < layer.text.size(); ++t) {
            impl.draw_text(*fonts, canvas, clip, layer.text[t], impl.prepared[l][t]);
          }
        }
      }
    }
    // Images and SVGs of the frame that lie outside every region stay cached.
    for (const auto& layer : layers) {
      for (const auto& image : layer.images) {
        if (const auto* r = std::get_if<lumenplate::RasterItem>(&image)) {
          if (auto it = impl.images.find(r->image.handle.id); it != impl.images.end()) it->second.used = true;
        } else {
          const auto& v = std::get<lumenplate::VectorItem>(image);
          if (auto it = impl.svgs.find(v.svg.handle.id); it != impl.svgs.end()) {
            it->second.used = true;
            for (auto& [key, render] : it->second.renders) {
              // Only renders at the size the item asks for are kept. Renders at other sizes or
              // tints are trimmed.
              if (key.width == std::max(1, platform::saturating_cast<int>(std::lround(v.bounds.width))) &&
                  key.height == std::max(1, platform::saturating_cast<int>(std::lround(v.bounds.height)))) {
                render.used = true;
              }
            }
          }
        }
      }
    }
    // Trimming follows every frame that has regions, so `used` always means drawn or visible since
    // the last frame.
    impl.trim();
  };
  // The shared font system is write-locked for the whole frame, but only when some layer has text.
  const bool any_text = std::any_of(layers.begin(), layers.end(), [](const auto& l) { return !l.text.empty(); });
  if (any_text) {
    auto lock = lumenplate::shared_font_system().write("Write font system");
    run(&lock->font_system);
  } else {
    run(nullptr);
  }
  // Copied after drawing because the shadow cache counts its own blurs.
  stats_.shadow_blurs = impl.shadows.blurs();
}

std::vector<PixelRect> SoftwareRenderer::present(std::span<const lumenplate::SoftwareLayer> layers, Canvas& canvas,
                                                 Color background, float scale) {
  auto regions = damage(layers, canvas.bounds().to_rectangle(), scale);
  // Example: two 100 × 10 strips at y 0 and y 20 have a box of 3000 pixels and a total area of
  // 2000. Since 2 · 2000 ≥ 3000, they are drawn as one box.
  if (regions.size() > 1) {
    // Damage over most of its bounding box (a scrolled list) is drawn as that
    // one box: every region walks every layer again.
    PixelRect box = regions.front();
    std::int64_t area = 0;
    for (const PixelRect& r : regions) {
      box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
      area += static_cast<std::int64_t>(r.width()) * r.height();
    }
    if (area * 2 >= static_cast<std::int64_t>(box.width()) * box.height()) regions = {box};
  }
  draw(layers, canvas, background, regions, scale);
  // Returns the regions actually drawn, so the caller knows which pixels to present.
  return regions;
}

}  // namespace toolkit::software
