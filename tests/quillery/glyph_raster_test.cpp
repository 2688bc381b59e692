// Glyph cache keys, device positions and rasterisation, and a paragraph
// drawn through a minimal compositor into a PNG file.
#include "quillery/glyph_raster.h"

#include <gtest/gtest.h>
#include <png.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "../support.h"
#include "platform/log.h"
#include "quillery/buffer_line.h"
#include "quillery/font/system.h"
#include "shaping_support.h"

namespace quillery {
namespace {

using namespace shaping_test;
using S = SubpixelOffset;

// Positions round to the nearest quarter pixel, halves away from zero. The whole part is the
// floor, and the step is the remainder. For example, -0.2 × 4 = -0.8 rounds to -1, giving whole -1
// and step ThreeQuarters, while -0.125 × 4 = -0.5 also rounds to -1.
TEST(GlyphKeys, QuantizeToQuarterPixels) {
  struct Case {
    float p;
    Quantized q;
  };
  const std::vector<Case> cases = {
      {2.2F, {2, S::Quarter}},        {2.5F, {2, S::Half}},          {2.7F, {2, S::ThreeQuarters}},
      {2.9F, {3, S::Zero}},           {2.1F, {2, S::Zero}},          {0.125F, {0, S::Quarter}},
      {-0.1F, {0, S::Zero}},          {-0.2F, {-1, S::ThreeQuarters}}, {-0.5F, {-1, S::Half}},
      {-0.7F, {-1, S::Quarter}},      {-0.9F, {-1, S::Zero}},        {-0.0F, {0, S::Zero}},
      {-0.125F, {-1, S::ThreeQuarters}},
      // Out of range and not a number: saturated, never undefined.
      {std::numeric_limits<float>::quiet_NaN(), {0, S::Zero}},
      {1e30F, {std::numeric_limits<std::int32_t>::max(), S::Zero}},
      {-1e30F, {std::numeric_limits<std::int32_t>::min(), S::Zero}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    const Quantized q = quantize_position(c.p);
    EXPECT_EQ(q.whole, c.q.whole);
    EXPECT_EQ(q.step, c.q.step);
  }
}

// 10.3 and 11.3 both become a whole pixel plus a Quarter step. So their keys match, and only the
// device x differs.
TEST(GlyphKeys, DeviceGlyphs) {
  LayoutGlyph g;
  g.font_size = 16.0F;
  g.glyph_id = 42;
  g.font_weight = Weight{700};
  g.cache_key_flags = CacheKeyFlags::FAKE_ITALIC;
  g.x = 10.3F;
  const DeviceGlyph a = device_glyph(g, 0.0F, 0.0F, 1.0F);
  g.x = 11.3F;
  const DeviceGlyph b = device_glyph(g, 0.0F, 0.0F, 1.0F);
  EXPECT_EQ(a.key, b.key);  // one image serves both
  EXPECT_EQ(a.key.x_subpixel, S::Quarter);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(b.x, 11);
  EXPECT_EQ(a.key.font_size_bits, std::bit_cast<std::uint32_t>(16.0F));
  EXPECT_EQ(a.key.font_weight, 700);
  EXPECT_EQ(a.key.flags, CacheKeyFlags::FAKE_ITALIC);
  // Offsets are in units of the font size; the scale applies to the sum.
  g.x = 1.0F;
  g.x_offset = 0.25F;
  const DeviceGlyph scaled = device_glyph(g, 3.0F, 0.0F, 2.0F);
  // The offset 0.25 is in font-size units, so 0.25 × 16 = 4. Then (1 + 4) × 2 + 3 = 13, and the
  // key takes the scaled size 32.
  EXPECT_EQ(scaled.x, 2 * (1 + 4) + 3);
  EXPECT_EQ(scaled.key.font_size_bits, std::bit_cast<std::uint32_t>(32.0F));
  // y is truncated toward zero and its step is always zero.
  g.y = 0.0F;
  // 0.5 / 16 × 16 gives a y of 0.5, which truncates to 0.
  g.y_offset = 0.5F / 16.0F;
  EXPECT_EQ(device_glyph(g, 0.0F, 0.0F, 1.0F).y, 0);
  g.y_offset = 0.0F;
  EXPECT_EQ(device_glyph(g, 0.0F, 3.9F, 1.0F).y, 3);
  EXPECT_EQ(device_glyph(g, 0.0F, 3.9F, 1.0F).key.y_subpixel, S::Zero);
}

// Builds keys for the first face in the database. It looks up the glyph ID through the HarfBuzz
// font for that weight and leaves both sub-pixel steps at their defaults. Each render shares the
// one RasterContext.
struct Raster {
  std::unique_ptr<FontSystem> sys;
  RasterContext ctx{};
  GlyphCacheKey key(char32_t c, float size, std::uint16_t weight = 400, CacheKeyFlags flags = {}) {
    const FaceInfo& face = *sys->db().faces().begin();
    const SharedFont font = sys->get_font(face.id, Weight{weight});
    GlyphCacheKey k;
    k.font_id = face.id;
    k.font_size_bits = std::bit_cast<std::uint32_t>(size);
    k.flags = flags;
    hb_codepoint_t gid = 0;
    hb_font_get_nominal_glyph(font->hb_font(), c, &gid);
    k.glyph_id = static_cast<std::uint16_t>(gid);
    k.font_weight = weight;
    return k;
  }
  std::optional<GlyphImage> render(const GlyphCacheKey& k) { return rasterize_glyph(*sys, ctx, k); }
};

// Equal when kind, placement and every pixel byte match.
bool same_image(const GlyphImage& a, const GlyphImage& b) {
  return a.content == b.content && a.placement.left == b.placement.left && a.placement.top == b.placement.top &&
         a.placement.width == b.placement.width && a.placement.height == b.placement.height && a.data == b.data;
}

TEST(GlyphRaster, OutlinesGiveCoverageMasksAndAreRepeatable) {
  Raster r{font_system({kFiraSans})};
  const auto k = r.key(U'g', 24.0F);
  const auto img = r.render(k);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->content, GlyphContent::Mask);
  EXPECT_EQ(img->source.kind, GlyphSource::Kind::Outline);
  EXPECT_GT(img->placement.width, 5U);
  EXPECT_GT(img->placement.top, 5);  // above the baseline ...
  // For "g", height greater than top means some rows lie below the baseline.
  EXPECT_GT(static_cast<std::int32_t>(img->placement.height), img->placement.top);  // ... and a descender
  EXPECT_EQ(img->data.size(), std::size_t{img->placement.width} * img->placement.height);
  EXPECT_TRUE(same_image(*img, *r.render(k)));
  // A static face looks the same whatever weight the key asks for.
  EXPECT_TRUE(same_image(*img, *r.render(r.key(U'g', 24.0F, 700))));
  // Sub-pixel steps move the ink.
  auto shifted = k;
  shifted.x_subpixel = S::Half;
  EXPECT_FALSE(same_image(*img, *r.render(shifted)));
}

TEST(GlyphRaster, WeightAxisIsClampedToItsRange) {
  Raster r{font_system({kInterVariable})};
  const auto w900 = r.render(r.key(U'H', 32.0F, 900));
  const auto w950 = r.render(r.key(U'H', 32.0F, 950));
  const auto w400 = r.render(r.key(U'H', 32.0F, 400));
  ASSERT_TRUE(w900 && w950 && w400);
  // Inter's weight axis tops out at 900, so 950 clamps and draws the same image as 900.
  EXPECT_TRUE(same_image(*w900, *w950));
  EXPECT_FALSE(same_image(*w900, *w400));
}

// With PIXEL_FONT, x snaps to whole pixels. A Quarter step rounds down and matches Zero; a Half
// step moves the same mask one pixel right.
TEST(GlyphRaster, PixelFontsSnapToWholePixels) {
  Raster r{font_system({kFiraSans})};
  auto k = r.key(U'l', 16.0F, 400, CacheKeyFlags::PIXEL_FONT);
  const auto zero = r.render(k);
  k.x_subpixel = S::Quarter;
  const auto quarter = r.render(k);
  k.x_subpixel = S::Half;
  const auto half = r.render(k);
  ASSERT_TRUE(zero && quarter && half);
  EXPECT_TRUE(same_image(*zero, *quarter));
  EXPECT_EQ(half->placement.left, zero->placement.left + 1);
  EXPECT_EQ(half->data, zero->data);
}

TEST(GlyphRaster, SyntheticItalicSlantsOutlinesButNotBitmaps) {
  Raster r{font_system({kFiraSans})};
  const auto upright = r.render(r.key(U'I', 32.0F));
  const auto slanted = r.render(r.key(U'I', 32.0F, 400, CacheKeyFlags::FAKE_ITALIC));
  ASSERT_TRUE(upright && slanted);
  // The slant widens an outline glyph, but an emoji bitmap is drawn the same with or without the
  // flag.
  EXPECT_GT(slanted->placement.width, upright->placement.width + 3);

  Raster e{font_system({kNotoEmoji})};
  const auto plain = e.render(e.key(U'\U0001F600', 32.0F));
  const auto faked = e.render(e.key(U'\U0001F600', 32.0F, 400, CacheKeyFlags::FAKE_ITALIC));
  ASSERT_TRUE(plain && faked);
  EXPECT_TRUE(same_image(*plain, *faked));
}

// The bitmap strike is larger than 32 ppem and is scaled down to about 38 pixels wide. Colour
// images hold RGBA, four bytes per pixel.
TEST(GlyphRaster, ColourBitmapsAreResizedToTheRequestedSize) {
  Raster r{font_system({kNotoEmoji})};
  const auto img = r.render(r.key(U'\U0001F600', 32.0F));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->content, GlyphContent::ColorImage);
  EXPECT_EQ(img->source.kind, GlyphSource::Kind::ColorBitmap);
  EXPECT_GT(img->source.strike_ppem, 32.0F);
  EXPECT_NEAR(static_cast<float>(img->placement.width), 38.0F, 4.0F);
  EXPECT_EQ(img->data.size(), std::size_t{img->placement.width} * img->placement.height * 4);
  // Yellow face: red and green high, blue low, somewhere in the middle.
  const std::size_t mid = (std::size_t{img->placement.height / 2} * img->placement.width + img->placement.width / 4) * 4;
  EXPECT_GT(img->data[mid], 180);
  EXPECT_GT(img->data[mid + 1], 120);
  EXPECT_LT(img->data[mid + 2], 100);
  EXPECT_EQ(img->data[mid + 3], 255);
}

TEST(GlyphRaster, ColourLayersAreComposedWithTheFirstPalette) {
  // A font made at test time by fontTools: "A" is a red layer with a blue
  // layer over its right part.
  tests::TempDir dir;
  const auto font = dir.path / "layered.ttf";
  const auto script = std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests/fixtures/quillery/make_layered_font.py";
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // Builds the font at test time with a Python script and fails with a hint if the script cannot
  // run.
  ASSERT_EQ(std::system((python + " '" + script.string() + "' '" + font.string() + "'").c_str()), 0)
      << "python3-fonttools is needed";
  Raster r{font_system({font}), {}};
  const auto img = r.render(r.key(U'A', 40.0F));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->source.kind, GlyphSource::Kind::ColorOutline);
  EXPECT_EQ(img->content, GlyphContent::ColorImage);
  ASSERT_GT(img->placement.width, 20U);
  // Returns the RGBA bytes of pixel (x, y) in the row-major image.
  auto pixel = [&](std::uint32_t x, std::uint32_t y) { return &img->data[(std::size_t(y) * img->placement.width + x) * 4]; };
  const std::uint32_t y = img->placement.height / 2;
  const std::uint8_t* left = pixel(2, y);
  const std::uint8_t* right = pixel(img->placement.width - 3, y);
  const std::uint8_t* middle = pixel(img->placement.width / 2, y);  // both layers: blue on top
  EXPECT_GT(left[0], 200);
  EXPECT_LT(left[2], 50);
  EXPECT_LT(right[0], 50);
  EXPECT_GT(right[2], 200);
  EXPECT_LT(middle[0], 50);
  EXPECT_GT(middle[2], 200);
  EXPECT_EQ(left[3], 255);
  // The layers are outlines: the synthetic slant applies to them.
  const auto slanted = r.render(r.key(U'A', 40.0F, 400, CacheKeyFlags::FAKE_ITALIC));
  ASSERT_TRUE(slanted);
  EXPECT_GT(slanted->placement.width, img->placement.width + 4);
}

TEST(GlyphRaster, UnknownFontsAndImpossibleSizesGiveNothing) {
  Raster r{font_system({kFiraSans})};
  int warnings = 0;
  // The sink lambda captures nothing, so it reaches the local count through this static pointer.
  static int* counter = nullptr;
  counter = &warnings;
  platform::log::set_test_sink([](platform::log::Level level, std::string_view target, std::string_view message) {
    if (level == platform::log::Level::Warn && target == "quillery::glyph_raster" &&
        message.starts_with("did not find font"))
      ++*counter;
  });
  auto k = r.key(U'a', 16.0F);
  k.font_id = FaceId{99, 0};
  // The missing font warns on each attempt. Here the failure is not remembered, so two renders
  // give 2 warnings.
  EXPECT_FALSE(r.render(k));
  EXPECT_FALSE(r.render(k));
  platform::log::set_test_sink(nullptr);
  EXPECT_EQ(warnings, 2);

  // NaN and negative sizes give no image. A huge size still renders, but its height is capped at
  // kMaxGlyphPixelSize.
  EXPECT_FALSE(r.render(r.key(U'a', std::numeric_limits<float>::quiet_NaN())));
  EXPECT_FALSE(r.render(r.key(U'a', -3.0F)));
  const auto huge = r.render(r.key(U'a', 1e9F));
  ASSERT_TRUE(huge);
  EXPECT_LE(huge->placement.height, static_cast<std::uint32_t>(kMaxGlyphPixelSize));
}

// ---- a paragraph through a minimal compositor ----

struct Canvas {
  // Canvas size in pixels; rgba starts as opaque white.
  std::uint32_t w, h;
  std::vector<std::uint8_t> rgba;
  Canvas(std::uint32_t width, std::uint32_t height) : w(width), h(height), rgba(std::size_t{width} * height * 4, 255) {}

  // Blends source over destination on the RGB channels and leaves alpha at 255. Pixels off the
  // canvas, or with alpha zero or less, are skipped.
  void blend(std::int32_t x, std::int32_t y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(w) || y >= static_cast<std::int32_t>(h) || a <= 0) return;
    std::uint8_t* p = &rgba[(std::size_t(y) * w + std::size_t(x)) * 4];
    p[0] = static_cast<std::uint8_t>(std::lround(r * a + p[0] * (1 - a)));
    p[1] = static_cast<std::uint8_t>(std::lround(g * a + p[1] * (1 - a)));
    p[2] = static_cast<std::uint8_t>(std::lround(b * a + p[2] * (1 - a)));
  }

  void draw(const GlyphImage& img, std::int32_t ox, std::int32_t oy, Color color) {
    // placement.top counts up from the baseline, so the image's top row is oy - top.
    const std::int32_t x0 = ox + img.placement.left, y0 = oy - img.placement.top;
    for (std::uint32_t r = 0; r < img.placement.height; ++r) {
      for (std::uint32_t c = 0; c < img.placement.width; ++c) {
        const std::size_t i = std::size_t(r) * img.placement.width + c;
        // Colour images bring their own colour and alpha. A mask gives only the coverage, which
        // tints the ink colour.
        if (img.content == GlyphContent::ColorImage) {
          blend(x0 + c, y0 + r, img.data[i * 4], img.data[i * 4 + 1], img.data[i * 4 + 2], img.data[i * 4 + 3] / 255.0F);
        } else {
          blend(x0 + c, y0 + r, color.r(), color.g(), color.b(), img.data[i] / 255.0F);
        }
      }
    }
  }

  bool write_png(const std::filesystem::path& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back here; the structures are freed and the file closed
    // before returning false.
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Writes the rows top to bottom, each w × 4 bytes.
    for (std::uint32_t y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[std::size_t(y) * w * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
  }
};

// Lays out Latin, Arabic, CJK and an emoji in one paragraph, wrapped at 400 px. It draws each
// line's glyphs through the canvas, writes a PNG, and checks every line's band for ink.
TEST(GlyphRaster, ParagraphToPng) {
  auto sys = font_system({kFiraSans, kNotoArabic, kNotoCjk, kNotoEmoji});
  const std::string text =
      "Tarnwick draws text: \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645, "
      "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0 and a colour emoji \U0001F600 at the end of a wrapped paragraph.";
  BufferLine line = line_of(text);
  const float size = 22.0F, line_height = 32.0F, width = 400.0F;
  const auto& lines = layout(line, *sys, size, width, Wrap::WordOrGlyph, Ellipsize::none(), std::nullopt, 8, true,
                             ParagraphDirection::Auto);
  ASSERT_GE(lines.size(), 3U);
  Canvas canvas(440, static_cast<std::uint32_t>(lines.size() * line_height + 40));
  RasterContext ctx;
  const Color ink = Color::rgb(20, 30, 60);
  float top = 20.0F;
  int drawn = 0, colour = 0;
  for (const auto& l : lines) {
    // Centres the line's ascent plus descent in its 32-px band. With ascent 20 and descent 6, the
    // baseline is top + 3 + 20.
    const float baseline = top + (line_height - (l.max_ascent + l.max_descent)) * 0.5F + l.max_ascent;
    for (const auto& g : l.glyphs) {
      // 20 px is the left margin; the y origin is the baseline found above.
      const DeviceGlyph d = device_glyph(g, 20.0F, baseline, 1.0F);
      const auto img = rasterize_glyph(*sys, ctx, d.key);
      // A glyph that rasterises to nothing is skipped and not counted.
      if (!img) continue;
      ++drawn;
      if (img->content == GlyphContent::ColorImage) ++colour;
      canvas.draw(*img, d.x, d.y, ink);
    }
    top += line_height;
  }
  EXPECT_GT(drawn, 60);
  // Only the one emoji should come back as a colour image.
  EXPECT_EQ(colour, 1);
  const auto out = std::filesystem::path(TARNWICK_BINARY_DIR) / "quillery-paragraph.png";
  ASSERT_TRUE(canvas.write_png(out));
  // Ink in every line's band.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int dark = 0;
    // Counts pixels whose red channel is below 128 within the band's 32 rows, which start at y =
    // 20.
    for (std::uint32_t y = 20 + i * line_height; y < 20 + (i + 1) * line_height; ++y)
      for (std::uint32_t x = 0; x < canvas.w; ++x)
        if (canvas.rgba[(std::size_t(y) * canvas.w + x) * 4] < 128) ++dark;
    EXPECT_GT(dark, 50) << "line " << i;
  }
}

}  // namespace
}  // namespace quillery
