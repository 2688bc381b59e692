/*
 * Rasterises into a Canvas: rounded and bordered quads filled with a solid colour or a gradient,
 * pictures drawn at any size and rotation, and blurred shadows. `row_coverage` computes the
 * anti-aliased coverage of one row of a rounded rectangle, along with a middle run of equal
 * coverage. `fill_quad` combines the outer and inset shapes to blend border and fill and writes
 * the runs in bulk. `draw_pixmap` maps each destination pixel back into the picture, and `blit`
 * copies at the picture's own size. `ShadowCache` keeps blurred coverage masks and rebuilds one
 * only when its key is new. `trim` drops any mask that was not used since the previous trim.
 */
#include "toolkit/software/raster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/numeric.h"

namespace toolkit::software {

namespace {

// A NaN gives 0, because the comparisons with it are false.
float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// Turns a coverage from 0 to 1 into a byte, rounded: 0.5 gives 128.
std::uint8_t to_byte(float coverage) {
  return platform::saturating_cast<std::uint8_t>(clamp01(coverage) * 255.0f + 0.5f);
}

int floor_int(float v) { return platform::saturating_cast<int>(std::floor(v)); }
int ceil_int(float v) { return platform::saturating_cast<int>(std::ceil(v)); }

// The coverage of a pixel centre against a circular corner, anti-aliased over one pixel. With
// radius 4, a centre 3.5 away gives 1, 4 away gives 0.5, and 4.5 away gives 0.
float corner_coverage(float xc, float yc, float cx, float cy, float radius) {
  const float dx = xc - cx;
  const float dy = yc - cy;
  return clamp01(0.5f - (std::sqrt(dx * dx + dy * dy) - radius));
}

// 256 premultiplied colours along a gradient, from offset 0 to offset 1.
struct GradientTable {
  // Entry i holds the colour at offset i / 255.
  std::array<std::uint32_t, 256> colors{};
  float kx = 0, ky = 0, base = 0.5f;  // offset of a pixel centre: base + kx (x - cx) + ky (y - cy)
  float cx = 0, cy = 0;

  // Entry 0 is offset 0 and entry 255 is offset 1. Offsets before the first stop take the first
  // stop's colour, and offsets after the last stop take the last stop's colour. With no stops,
  // every entry is transparent.
  GradientTable(const Gradient& g, const Rectangle& bounds) {
    const std::size_t n = g.stop_count();
    for (int i = 0; i < 256; ++i) {
      const float t = static_cast<float>(i) / 255.0f;
      Color c = n ? g.stops[0]->color : Color::transparent;
      // When t is below the first offset, no segment matches and the first stop's colour stays.
      if (n && t > g.stops[n - 1]->offset) {
        c = g.stops[n - 1]->color;
      } else {
        for (std::size_t s = 1; s < n; ++s) {
          const ColorStop& a = *g.stops[s - 1];
          const ColorStop& b = *g.stops[s];
          // The first segment that holds t wins. Two stops at the same offset give f = 1, which
          // takes the later stop's colour.
          if (t >= a.offset && t <= b.offset) {
            const float span = b.offset - a.offset;
            const float f = span > 0 ? (t - a.offset) / span : 1.0f;
            // Mixed premultiplied, so that a transparent stop fades the other's colour only.
            const Color pa{a.color.r * a.color.a, a.color.g * a.color.a, a.color.b * a.color.a, a.color.a};
            const Color pb{b.color.r * b.color.a, b.color.g * b.color.a, b.color.b * b.color.a, b.color.a};
            // Going from opaque red to a transparent black, the halfway mix is (0.5, 0, 0, 0.5).
            // Dividing out alpha gives red at half alpha, not a darkened red.
            const Color m = pa.mix(pb, f);
            c = m.a > 0 ? Color{m.r / m.a, m.g / m.a, m.b / m.a, m.a} : Color::transparent;
            break;
          }
        }
      }
      colors[static_cast<std::size_t>(i)] = premultiply(c);
    }
    // The angle runs like CSS: 0 from the bottom up, pi/2 from left to
    // right, pi from the top down. The gradient line is as long as the box
    // is across in that direction.
    const float dx = std::sin(g.angle);
    const float dy = -std::cos(g.angle);
    const float length = std::fabs(bounds.width * dx) + std::fabs(bounds.height * dy);
    // A gradient line that is zero or not finite leaves kx and ky at 0, so every pixel takes the
    // colour at offset 0.5.
    if (length > 0 && std::isfinite(length)) {
      kx = dx / length;
      ky = dy / length;
    }
    // The offset is measured from the centre of the box, which sits at 0.5. For a 200-wide box at
    // pi/2, kx is 1/200, so the right edge, 100 from the centre, is at offset 1.
    cx = bounds.x + bounds.width / 2;
    cy = bounds.y + bounds.height / 2;
  }

  // The offset is clamped to 0..1 and rounded to the nearest of the 256 entries.
  std::uint32_t at(float t) const {
    return colors[static_cast<std::size_t>(platform::saturating_cast<int>(clamp01(t) * 255.0f + 0.5f))];
  }
};

// A pixel of a premultiplied picture, or transparent outside it.
std::uint32_t texel(const Pixmap& p, int x, int y) {
  // Transparent texels beyond the edges make bilinear sampling fade out there.
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
}

// `t` runs from 0 to 255. At 0 the result is `a`, and at 255 it is `b`.
std::uint32_t lerp_pixel(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
  return scale_pixel(a, 255 - t) + scale_pixel(b, t);
}

std::uint32_t bilinear(const Pixmap& p, float sx, float sy) {
  // Texel centres sit at half-pixel positions. Subtracting 0.5 makes sx = 1.5 give x = 1 with a
  // weight of 0, which is exactly texel 1.
  const float fx = sx - 0.5f;
  const float fy = sy - 0.5f;
  const int x = floor_int(fx);
  const int y = floor_int(fy);
  const std::uint32_t tx = to_byte(fx - static_cast<float>(x));
  const std::uint32_t ty = to_byte(fy - static_cast<float>(y));
  const std::uint32_t top = lerp_pixel(texel(p, x, y), texel(p, x + 1, y), tx);
  const std::uint32_t bottom = lerp_pixel(texel(p, x, y + 1), texel(p, x + 1, y + 1), tx);
  return lerp_pixel(top, bottom, ty);
}

// Three box blurs approximate a Gaussian of deviation `sigma`.
std::array<int, 3> box_radii(float sigma) {
  // This is the ideal width of each of three boxes. For sigma 2, it is sqrt(17), about 4.12.
  const float ideal = std::sqrt(12.0f * sigma * sigma / 3.0f + 1.0f);
  int wl = floor_int(ideal);
  // Box widths are odd, so that each box is centred on its pixel. For sigma 2 the narrower width
  // becomes 3 and the wider one 5.
  if (wl % 2 == 0) --wl;
  wl = std::max(wl, 1);
  const int wu = wl + 2;
  const float m_ideal = (12.0f * sigma * sigma - 3.0f * static_cast<float>(wl * wl) - 12.0f * static_cast<float>(wl) - 9.0f) /
                        (-4.0f * static_cast<float>(wl) - 4.0f);
  // m boxes take the narrower width and the rest take the wider one. For sigma 2, m_ideal is (48 −
  // 27 − 36 − 9) / (−16) = 1.5, which rounds to 2, so the radii are {1, 1, 2}.
  const int m = platform::saturating_cast<int>(std::lround(m_ideal));
  std::array<int, 3> r{};
  for (int i = 0; i < 3; ++i) r[static_cast<std::size_t>(i)] = ((i < m ? wl : wu) - 1) / 2;
  return r;
}

// One box blur of radius r along a line of n values, `stride` apart.
void box_line(const float* in, float* out, int n, int stride, int r) {
  // Positions outside the line count as zero while the divisor stays 2r + 1, so values fall off
  // toward the ends. `stride` lets the same routine blur both rows and columns.
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  float sum = 0;
  // The window for position 0 covers −r to r, and only the indices inside the line are summed.
  for (int i = -r; i <= r; ++i) {
    if (i >= 0 && i < n) sum += in[i * stride];
  }
  // Each step writes the window's average, then slides the window one to the right: it adds the
  // value that enters and removes the one that leaves.
  for (int i = 0; i < n; ++i) {
    out[i * stride] = sum * scale;
    const int add = i + r + 1;
    const int drop = i - r;
    if (add < n) sum += in[add * stride];
    if (drop >= 0) sum -= in[drop * stride];
  }
}

}  // namespace

// The radii are indexed clockwise from the top left: 0 top-left, 1 top-right, 2 bottom-right, 3
// bottom-left. Negative and NaN radii become 0.
RoundedRect RoundedRect::normalized() const {
  RoundedRect out = *this;
  for (float& r : out.radii) r = r > 0 ? r : 0;
  const float w = std::max(bounds.width, 0.0f);
  const float h = std::max(bounds.height, 0.0f);
  float f = 1;
  // All four radii shrink by one shared factor, the smallest one that makes each pair of
  // neighbouring radii fit their side. On a width of 10, top radii of 8 and 8 give f = 10/16, so
  // they become 5 and 5.
  const auto limit = [&](float side, float a, float b) {
    if (a + b > side) f = std::min(f, a + b > 0 ? side / (a + b) : 1.0f);
  };
  limit(w, out.radii[0], out.radii[1]);
  limit(w, out.radii[3], out.radii[2]);
  limit(h, out.radii[0], out.radii[3]);
  limit(h, out.radii[1], out.radii[2]);
  if (f < 1) {
    for (float& r : out.radii) r *= f;
  }
  return out;
}

// Each edge moves in by `amount`, and each radius shrinks by `amount`. Neither goes below 0.
RoundedRect RoundedRect::inset(float amount) const {
  RoundedRect out;
  out.bounds = {bounds.x + amount, bounds.y + amount, std::max(0.0f, bounds.width - 2 * amount),
                std::max(0.0f, bounds.height - 2 * amount)};
  for (std::size_t i = 0; i < 4; ++i) out.radii[i] = std::max(0.0f, radii[i] - amount);
  return out;
}

// Writes the coverage of pixels x0..x1 on row y into `out`. It returns the middle run, whose
// pixels all share one coverage. When `fill_run` is false those run bytes are left unwritten, and
// the caller must use the run's coverage for them.
CoverageRun row_coverage(const RoundedRect& s, int y, int x0, int x1, std::uint8_t* out, bool fill_run) {
  const float l = s.bounds.x;
  const float t = s.bounds.y;
  const float r = s.bounds.x + s.bounds.width;
  const float b = s.bounds.y + s.bounds.height;
  const float yc = static_cast<float>(y) + 0.5f;
  // The vertical coverage of the row. With a top at 10.25, row 10 (centre 10.5) gets 0.25 + 0.5 =
  // 0.75.
  const float cov_y = clamp01(std::min(yc - t, b - yc) + 0.5f);
  // A row outside the shape, or a shape with no width, is zeroed and returns a run of coverage 0.
  if (cov_y <= 0 || !(r > l)) {
    std::memset(out, 0, static_cast<std::size_t>(std::max(0, x1 - x0)));
    return {x0, std::max(x0, x1), 0};
  }
  // The corners that reach this row, with their centres.
  float rl = 0, cyl = 0, rr = 0, cyr = 0;
  // The top corner is chosen while the row centre is within its radius of the top. Otherwise the
  // bottom corner applies when the centre is within its radius of the bottom.
  if (yc < t + s.radii[0]) {
    rl = s.radii[0];
    cyl = t + rl;
  } else if (yc > b - s.radii[3]) {
    rl = s.radii[3];
    cyl = b - rl;
  }
  // The right side chooses its corner the same way as the left.
  if (yc < t + s.radii[1]) {
    rr = s.radii[1];
    cyr = t + rr;
  } else if (yc > b - s.radii[2]) {
    rr = s.radii[2];
    cyr = b - rr;
  }

  // The coverage of one pixel outside the run: either against a corner circle or against the
  // straight side edges, taken together with the row's vertical coverage.
  const auto edge = [&](int x) -> std::uint8_t {
    const float xc = static_cast<float>(x) + 0.5f;
    if (rl > 0 && xc < l + rl) return to_byte(corner_coverage(xc, yc, l + rl, cyl, rl));
    if (rr > 0 && xc > r - rr) return to_byte(corner_coverage(xc, yc, r - rr, cyr, rr));
    return to_byte(std::min(clamp01(std::min(xc - l, r - xc) + 0.5f), cov_y));
  };

  // Between the corners and away from the side edges every pixel has the
  // row's own coverage.
  const int mid0 = std::clamp(ceil_int(std::max(l, l + rl - 0.5f)), x0, x1);
  // With l = 10.25, r = 20.75 and no corners, the run is pixels 11 to 19. Pixel 10 gets 0.75 and
  // pixel 20 gets 0.75, both through `edge`.
  const int mid1 = std::clamp(floor_int(std::min(r - 1.0f, r - rr - 0.5f)) + 1, mid0, x1);
  // Pixels before the run get their own coverage.
  for (int x = x0; x < mid0; ++x) out[x - x0] = edge(x);
  const std::uint8_t row_byte = to_byte(cov_y);
  if (fill_run) std::memset(out + (mid0 - x0), row_byte, static_cast<std::size_t>(mid1 - mid0));
  for (int x = mid1; x < x1; ++x) out[x - x0] = edge(x);
  return {mid0, mid1, row_byte};
}

// The quad is clipped to `clip` and to the canvas.
void fill_quad(Canvas& canvas, const PixelRect& clip, const Quad& quad, const Background& background) {
  Rectangle bounds = quad.bounds;
  // Snapping rounds each edge to a whole pixel. x 10.4 with width 5.3 becomes x 10 with width 6,
  // because the right edge 15.7 rounds to 16.
  if (quad.snap) {
    const float x = std::round(bounds.x);
    const float y = std::round(bounds.y);
    bounds = {x, y, std::round(bounds.x + bounds.width) - x, std::round(bounds.y + bounds.height) - y};
  }
  // A size that is zero, negative or NaN draws nothing.
  if (!(bounds.width > 0) || !(bounds.height > 0)) return;
  const RoundedRect shape = RoundedRect{bounds, quad.border.radius.corners}.normalized();
  const PixelRect region = PixelRect::covering(bounds).intersect(clip).intersect(canvas.bounds());
  if (region.empty()) return;

  // The border is never wider than half the shorter side, so the inner shape cannot turn inside
  // out.
  const float border_width = std::clamp(quad.border.width, 0.0f, std::min(bounds.width, bounds.height) / 2);
  const bool bordered = border_width > 0;
  const RoundedRect inner = bordered ? shape.inset(border_width) : shape;
  const std::uint32_t border = premultiply(quad.border.color);

  const Color* solid = std::get_if<Color>(&background);
  const std::uint32_t fill = solid ? premultiply(*solid) : 0;
  // A fully transparent solid fill draws nothing when there is no border, or only a fully
  // transparent one.
  if (solid && fill == 0 && (!bordered || border == 0)) return;
  std::optional<GradientTable> gradient;
  // The gradient table is built once per quad, over the quad's bounds.
  if (!solid) gradient.emplace(std::get<Gradient>(background), bounds);

  const int n = region.width();
  // Coverage rows, kept from quad to quad.
  thread_local std::vector<std::uint8_t> outer_row, inner_row;
  // The thread-local buffers only grow, so quads of the same width or narrower reuse them without
  // allocating.
  if (outer_row.size() < static_cast<std::size_t>(n)) outer_row.resize(static_cast<std::size_t>(n));
  if (bordered && inner_row.size() < static_cast<std::size_t>(n)) inner_row.resize(static_cast<std::size_t>(n));
  // Rows away from the top and bottom edges and corners of both shapes all
  // have the same coverage: it is worked out once for them.
  const auto plain = [](const RoundedRect& r, float yc) {
    const float t = r.bounds.y, b = r.bounds.y + r.bounds.height;
    return yc - t >= 0.5f && b - yc >= 0.5f && yc >= t + std::max(r.radii[0], r.radii[1]) &&
           yc <= b - std::max(r.radii[2], r.radii[3]);
  };
  bool plain_ready = false;
  CoverageRun outer_run, inner_run{region.x0, region.x0, 255};
  for (int y = region.y0; y < region.y1; ++y) {
    const float row_centre = static_cast<float>(y) + 0.5f;
    const bool is_plain = plain(shape, row_centre) && (!bordered || plain(inner, row_centre));
    // Coverage is recomputed on every non-plain row, and on the first plain row after one. The
    // plain rows that follow reuse it.
    if (!is_plain || !plain_ready) {
      // The runs stay unwritten in the rows: their coverage is the run's own.
      outer_run = row_coverage(shape, y, region.x0, region.x1, outer_row.data(), false);
      if (bordered) inner_run = row_coverage(inner, y, region.x0, region.x1, inner_row.data(), false);
      plain_ready = is_plain;
    }
    // With a border, the shared run is where the outer and inner runs overlap. There the outer
    // coverage scales the pixel, and the inner coverage mixes fill with border.
    CoverageRun run = outer_run;
    std::uint8_t inner_coverage = 255;
    if (bordered) {
      run = {std::max(outer_run.x0, inner_run.x0), std::min(outer_run.x1, inner_run.x1), outer_run.coverage};
      inner_coverage = inner_run.coverage;
    }
    std::uint32_t* dst = canvas.row(y);
    const float yc = static_cast<float>(y) + 0.5f;
    // The gradient offset's row part is worked out once per row. Each pixel adds its x part.
    const float t_row = gradient ? gradient->base + gradient->ky * (yc - gradient->cy) : 0;
    // Between the corners a solid fill gives every pixel the same colour.
    const bool fast = solid && run.x1 > run.x0;
    if (fast) {
      std::uint32_t px = fill;
      // Where the inner shape covers the pixel only partly, the border colour shows through in
      // proportion.
      if (bordered && inner_coverage != 255) px = scale_pixel(px, inner_coverage) + scale_pixel(border, 255 - inner_coverage);
      if (run.coverage != 255) px = scale_pixel(px, run.coverage);
      // An opaque result is written straight, in bulk. A partly transparent one is blended over
      // the canvas, and a fully transparent one is skipped.
      if ((px >> 24) == 255) {
        fill_pixels(dst + run.x0, run.x1 - run.x0, px);
      } else if (px != 0) {
        for (int x = run.x0; x < run.x1; ++x) dst[x] = over(dst[x], px);
      }
    }
    for (int i = 0; i < n; ++i) {
      // The loop jumps over the run already drawn. Setting i to the run's last index lets `++i`
      // land just past it.
      if (fast && region.x0 + i == run.x0) {
        i = run.x1 - region.x0 - 1;
        continue;
      }
      const int x = region.x0 + i;
      // Inside the outer run, the run's coverage is used, since those row bytes were never
      // written.
      const std::uint32_t co =
          x >= outer_run.x0 && x < outer_run.x1 ? outer_run.coverage : outer_row[static_cast<std::size_t>(i)];
      if (co == 0) continue;
      std::uint32_t px = fill;
      // The full offset is the row part plus kx times the distance of the pixel centre from the
      // box centre.
      if (gradient) px = gradient->at(t_row + gradient->kx * (static_cast<float>(x) + 0.5f - gradient->cx));
      if (bordered) {
        const std::uint32_t ci =
            x >= inner_run.x0 && x < inner_run.x1 ? inner_run.coverage : inner_row[static_cast<std::size_t>(i)];
        // A partly uncovered pixel of the inner shape mixes the border in, just as on the fast
        // path.
        if (ci != 255) px = scale_pixel(px, ci) + scale_pixel(border, 255 - ci);
      }
      if (co != 255) px = scale_pixel(px, co);
      const std::uint32_t a = px >> 24;
      if (a == 255) {
        dst[x] = px;
      } else if (a != 0) {
        dst[x] = over(dst[x], px);
      }
    }
  }
}

namespace {

#if defined(__SSE2__)
// Four premultiplied pixels of `src` over `dst` at once: each destination
// channel scaled by 255 minus the source alpha (rounded as `scale_pixel`
// rounds), plus the source.
void over4(std::uint32_t* dst, const std::uint32_t* src) {
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i alpha = _mm_srli_epi32(s, 24);
  const __m128i zero = _mm_setzero_si128();
  // Each lane compare fills all four bytes of a pixel, so the mask is 0xFFFF only when all four
  // pixels match.
  const int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
  // Fully transparent premultiplied source pixels leave the destination unchanged.
  if (transparent == 0xFFFF) return;
  const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255)));
  // When all four source pixels are opaque, they simply replace the destination.
  if (opaque == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
    return;
  }
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  // 255 - alpha in every 16-bit lane of its pixel.
  __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), alpha);
  // The inverse alpha is copied into both 16-bit halves of its pixel's lane.
  inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
  // The low and high unpacks pair the inverse alphas of pixels 0 and 1, then of pixels 2 and 3.
  // This matches the order in which the destination bytes are widened to 16 bits.
  const __m128i inv_lo = _mm_unpacklo_epi32(inv, inv);
  const __m128i inv_hi = _mm_unpackhi_epi32(inv, inv);
  const __m128i round = _mm_set1_epi16(0x80);
  // The same rounded division by 255 that `scale_pixel` does: add 0x80, add the result shifted
  // right by 8, then shift right by 8. For 200 × 128 this gives 100.
  auto scale = [&](__m128i px16, __m128i factor) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(px16, factor), round);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  const __m128i lo = scale(_mm_unpacklo_epi8(d, zero), inv_lo);
  const __m128i hi = scale(_mm_unpackhi_epi8(d, zero), inv_hi);
  // The results are narrowed back to bytes, and the source is added, as `over` does.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_add_epi8(_mm_packus_epi16(lo, hi), s));
}
#endif

}  // namespace

// The picture's top-left corner is placed at (x, y), and each source pixel is scaled by `alpha`
// from 0 to 255.
void blit(Canvas& canvas, const PixelRect& clip, const Pixmap& pixmap, int x, int y, std::uint32_t alpha) {
  const PixelRect region = PixelRect{x, y, x + pixmap.width, y + pixmap.height}.intersect(clip).intersect(canvas.bounds());
  if (region.empty() || alpha == 0) return;
  for (int row = region.y0; row < region.y1; ++row) {
    // The source row and column are offset by how much of the picture the clip cut off.
    const std::uint32_t* src = pixmap.pixels.data() + static_cast<std::size_t>(row - y) * static_cast<std::size_t>(pixmap.width) +
                               static_cast<std::size_t>(region.x0 - x);
    std::uint32_t* dst = canvas.row(row) + region.x0;
    int start = 0;
#if defined(__SSE2__)
    // The four-pixel path handles only full opacity, because `over4` does not scale the source.
    // For a row 10 wide, it covers 8 pixels and the loop below does the last 2.
    if (alpha == 255) {
      for (; start + 4 <= region.width(); start += 4) over4(dst + start, src + start);
    }
#endif
    for (int i = start; i < region.width(); ++i) {
      std::uint32_t s = src[i];
      if (alpha != 255) s = scale_pixel(s, alpha);
      const std::uint32_t a = s >> 24;
      if (a == 255) {
        dst[i] = s;
      } else if (a != 0) {
        dst[i] = over(dst[i], s);
      }
    }
  }
}

// `opacity` runs from 0 to 1. `rotation` is in radians and turns the picture about the centre of
// `bounds`.
void draw_pixmap(Canvas& canvas, const PixelRect& clip, const Pixmap& pixmap, const Rectangle& bounds,
                 FilterMethod filter, float rotation, float opacity) {
  if (pixmap.width <= 0 || pixmap.height <= 0 || !(bounds.width > 0) || !(bounds.height > 0)) return;
  const std::uint32_t alpha = to_byte(opacity);
  if (alpha == 0) return;
  // A rotation that is not finite, or is a whole number of turns (zero included), counts as no
  // rotation.
  const bool turned = std::isfinite(rotation) && std::fmod(rotation, 6.28318530718f) != 0.0f;
  // The common case: a picture drawn at its own size on whole pixels.
  if (!turned && bounds.width == static_cast<float>(pixmap.width) && bounds.height == static_cast<float>(pixmap.height) &&
      bounds.x == std::floor(bounds.x) && bounds.y == std::floor(bounds.y)) {
    // The fast path for a picture at its own size on whole pixels.
    blit(canvas, clip, pixmap, floor_int(bounds.x), floor_int(bounds.y), alpha);
    return;
  }
  const float cx = bounds.x + bounds.width / 2;
  const float cy = bounds.y + bounds.height / 2;
  const float c = turned ? std::cos(rotation) : 1.0f;
  const float s = turned ? std::sin(rotation) : 0.0f;
  // The box the turned picture covers.
  const float hw = (std::fabs(bounds.width * c) + std::fabs(bounds.height * s)) / 2;
  const float hh = (std::fabs(bounds.width * s) + std::fabs(bounds.height * c)) / 2;
  // A 100 × 50 picture turned a quarter turn gives hw = 25 and hh = 50.
  const PixelRect region =
      PixelRect::covering({cx - hw, cy - hh, 2 * hw, 2 * hh}).intersect(clip).intersect(canvas.bounds());
  if (region.empty()) return;
  // These ratios map a position inside the bounds to picture pixels.
  const float sx_scale = static_cast<float>(pixmap.width) / bounds.width;
  const float sy_scale = static_cast<float>(pixmap.height) / bounds.height;
  for (int y = region.y0; y < region.y1; ++y) {
    std::uint32_t* dst = canvas.row(y);
    const float dy = static_cast<float>(y) + 0.5f - cy;
    for (int x = region.x0; x < region.x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      // Back from the turned position to the picture's own.
      const float u = dx * c + dy * s + bounds.width / 2;
      // The destination offset from the centre is rotated back by −rotation. Adding half the size
      // puts (u, v) in the bounds' own coordinates.
      const float v = -dx * s + dy * c + bounds.height / 2;
      const float sx = u * sx_scale;
      const float sy = v * sy_scale;
      std::uint32_t px;
      if (filter == FilterMethod::Nearest) {
        // Nearest sampling draws only positions inside the bounds.
        if (!(u >= 0 && v >= 0 && u < bounds.width && v < bounds.height)) continue;
        // The `min` keeps rounding at the far edge from reading one texel past the end.
        px = texel(pixmap, std::min(floor_int(sx), pixmap.width - 1), std::min(floor_int(sy), pixmap.height - 1));
      } else {
        // Bilinear sampling also draws one pixel beyond each edge, where the picture fades against
        // transparent texels.
        if (!(u > -1 && v > -1 && u < bounds.width + 1 && v < bounds.height + 1)) continue;
        px = bilinear(pixmap, sx, sy);
      }
      if (alpha != 255) px = scale_pixel(px, alpha);
      if ((px >> 24) == 255) {
        dst[x] = px;
      } else if (px != 0) {
        dst[x] = over(dst[x], px);
      }
    }
  }
}

// Mixes the bits of each field of the key into the hash, in turn, by xor and then multiply. Width
// and height are already whole quarter pixels.
std::size_t ShadowCache::KeyHash::operator()(const Key& k) const noexcept {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<std::uint32_t>(k.width));
  mix(static_cast<std::uint32_t>(k.height));
  for (float r : k.radii) mix(std::bit_cast<std::uint32_t>(r));
  mix(std::bit_cast<std::uint32_t>(k.blur));
  mix(std::bit_cast<std::uint32_t>(k.fx));
  mix(std::bit_cast<std::uint32_t>(k.fy));
  return static_cast<std::size_t>(h);
}

// `covered` is a rectangle whose pixels keep their existing content while the rest of the shadow
// is drawn.
void ShadowCache::draw(Canvas& canvas, const PixelRect& clip, const RoundedRect& shape_in, float blur_radius,
                       const Color& color, const PixelRect& covered) {
  const RoundedRect shape = shape_in.normalized();
  const std::uint32_t paint = premultiply(color);
  if (paint == 0 || !(shape.bounds.width > 0) || !(shape.bounds.height > 0)) return;
  // A blur of 0.25 or less, or a NaN blur, draws the shape hard-edged with the same corners.
  if (!(blur_radius > 0.25f)) {
    Quad q;
    q.bounds = shape.bounds;
    q.border.radius = Radius(shape.radii[0], shape.radii[1], shape.radii[2], shape.radii[3]);
    fill_quad(canvas, clip, q, Background(color));
    return;
  }
  // The blur is capped at 512.
  const float blur = std::min(blur_radius, 512.0f);
  // With a blur of 10, pad is 15 and the deviation is 5.
  const int pad = ceil_int(blur * 1.5f);  // three deviations of blur / 2
  const int ox = floor_int(shape.bounds.x);
  const int oy = floor_int(shape.bounds.y);
  // The sub-pixel offset is rounded to a quarter pixel, so masks can be shared between positions
  // with the same fraction. With x = 12.3, ox is 12 and fx is 0.25.
  const float fx = std::round((shape.bounds.x - static_cast<float>(ox)) * 4) / 4;
  const float fy = std::round((shape.bounds.y - static_cast<float>(oy)) * 4) / 4;
  // The area the mask covers: the shape plus its fraction, padded on every side.
  const PixelRect whole{ox - pad, oy - pad, ox + ceil_int(shape.bounds.width + fx) + pad,
                        oy + ceil_int(shape.bounds.height + fy) + pad};
  // A shadow wholly outside the clip or the canvas builds no mask at all.
  if (whole.intersect(clip).intersect(canvas.bounds()).empty()) return;

  // The key leaves out the colour, because the paint is applied only when blending. One mask
  // therefore serves every colour, and any position with the same fraction.
  const Key key{platform::saturating_cast<int>(std::lround(shape.bounds.width * 4)),
                platform::saturating_cast<int>(std::lround(shape.bounds.height * 4)), shape.radii, blur, fx, fy};
  auto it = masks_.find(key);
  if (it == masks_.end()) {
    // A new mask starts as the shape's coverage inside the padded area, stored as floats.
    Mask mask;
    mask.width = whole.width();
    mask.height = whole.height();
    mask.pad = pad;
    const std::size_t count = static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height);
    std::vector<float> a(count), b(count);
    RoundedRect local = shape;
    // Inside the mask the shape sits at pad plus its fraction.
    local.bounds.x = static_cast<float>(pad) + fx;
    local.bounds.y = static_cast<float>(pad) + fy;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(mask.width));
    for (int y = 0; y < mask.height; ++y) {
      row_coverage(local, y, 0, mask.width, row.data());
      for (int x = 0; x < mask.width; ++x) {
        a[static_cast<std::size_t>(y * mask.width + x)] = static_cast<float>(row[static_cast<std::size_t>(x)]);
      }
    }
    // The blur is given as three standard deviations, so half of it is the deviation used.
    const auto radii = box_radii(blur / 2);
    for (int r : radii) {
      // The rows go from a into b. The columns then go from b back into a, so each pass leaves its
      // result in a.
      for (int y = 0; y < mask.height; ++y) box_line(&a[static_cast<std::size_t>(y * mask.width)], &b[static_cast<std::size_t>(y * mask.width)], mask.width, 1, r);
      for (int x = 0; x < mask.width; ++x) box_line(&b[static_cast<std::size_t>(x)], &a[static_cast<std::size_t>(x)], mask.height, mask.width, r);
    }
    mask.alpha.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Each value is rounded and clamped to a byte.
      mask.alpha[i] = platform::saturating_cast<std::uint8_t>(std::clamp(a[i] + 0.5f, 0.0f, 255.0f));
    }
    // `blurs_` counts how many masks have been built.
    ++blurs_;
    it = masks_.emplace(key, std::move(mask)).first;
  }
  Mask& mask = it->second;
  // This marks the mask so that the next `trim` keeps it.
  mask.used = true;
  // The mask is placed with its recorded padding, then clipped to `clip` and to the canvas.
  const PixelRect region = PixelRect{ox - mask.pad, oy - mask.pad, ox - mask.pad + mask.width, oy - mask.pad + mask.height}
                               .intersect(clip)
                               .intersect(canvas.bounds());
  // Each pixel gets the paint scaled by the mask's alpha, blended over it. Pixels where the mask
  // is zero are skipped.
  const auto blend_span = [&](int y, int x0, int x1) {
    const std::uint8_t* src = &mask.alpha[static_cast<std::size_t>((y - (oy - mask.pad)) * mask.width + (x0 - (ox - mask.pad)))];
    std::uint32_t* dst = canvas.row(y);
    for (int x = x0; x < x1; ++x, ++src) {
      if (*src == 0) continue;
      dst[x] = over(dst[x], scale_pixel(paint, *src));
    }
  };
  for (int y = region.y0; y < region.y1; ++y) {
    // On rows that cross `covered`, only the parts left and right of it are blended.
    if (!covered.empty() && y >= covered.y0 && y < covered.y1) {
      blend_span(y, region.x0, std::clamp(covered.x0, region.x0, region.x1));
      blend_span(y, std::clamp(covered.x1, region.x0, region.x1), region.x1);
    } else {
      blend_span(y, region.x0, region.x1);
    }
  }
}

// This works in two phases. A mask unused since the previous trim is dropped, and every kept mask
// is unmarked. So a mask survives only if it is drawn at least once between two trims.
void ShadowCache::trim() {
  for (auto it = masks_.begin(); it != masks_.end();) {
    if (!it->second.used) {
      it = masks_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace toolkit::software
