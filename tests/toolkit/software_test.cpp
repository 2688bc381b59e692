// The software renderer: quads with anti-aliased rounded corners, borders,
// gradients and blurred shadows; clips and transformations; images and
// SVGs with their caches; glyphs through the text cache and the glyph cache;
// and the damage that decides what a frame redraws.
#include <gtest/gtest.h>

#include <cmath>

#include "lumenplate/text/paragraph.h"
#include "tests/toolkit/render_support.h"
#include "toolkit/layer_renderer.h"
#include "toolkit/software/raster.h"
#include "toolkit/software/software_renderer.h"
#include "toolkit/text.h"

namespace tk = toolkit;
namespace sw = toolkit::software;

namespace {

// Opaque black: every colour channel of a pixel nothing covers reads 0.
const tk::Color kBackground = tk::Color::rgb8(0, 0, 0);

// A small frame: the test files what it draws, then the frame is drawn in full.
struct Frame {
  tk::LayerRenderer layers;
  sw::SoftwareRenderer renderer;
  sw::Canvas canvas;
  // The factor from the drawing's units to canvas pixels.
  float scale = 1;

  explicit Frame(int w = 64, int h = 64, float s = 1) : canvas(w, h), scale(s) {}

  template <class F>
  void draw(F&& f) {
    layers.begin_frame({static_cast<float>(canvas.width()), static_cast<float>(canvas.height())}, scale);
    f(static_cast<tk::Renderer&>(layers));
    layers.end_frame();
    const std::vector<sw::PixelRect> all{canvas.bounds()};
    renderer.draw(layers.layers(), canvas, kBackground, all, scale);
  }
  // Through the window's path: only what changed is redrawn.
  template <class F>
  std::vector<sw::PixelRect> present(F&& f) {
    layers.begin_frame({static_cast<float>(canvas.width()), static_cast<float>(canvas.height())}, scale);
    f(static_cast<tk::Renderer&>(layers));
    layers.end_frame();
    return renderer.present(layers.layers(), canvas, kBackground, scale);
  }

  // Undoes the premultiplied alpha, giving the straight colour and its alpha.
  std::array<int, 4> rgba(int x, int y) const {
    std::uint8_t p[4];
    sw::unpremultiply(canvas.pixel(x, y), p);
    return {p[0], p[1], p[2], p[3]};
  }
  // The packed pixel keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, read here
  // without undoing alpha.
  int red(int x, int y) const { return static_cast<int>((canvas.pixel(x, y) >> 16) & 0xFF); }
  int green(int x, int y) const { return static_cast<int>((canvas.pixel(x, y) >> 8) & 0xFF); }
  int blue(int x, int y) const { return static_cast<int>(canvas.pixel(x, y) & 0xFF); }
};

// The radius is set on the border, which is why a border is taken by value; the shadow stays
// empty.
tk::Quad quad(tk::Rectangle bounds, float radius = 0, tk::Border border = {}) {
  border.radius = tk::Radius(radius);
  return tk::Quad{bounds, border, {}, false};
}

const tk::Color kRed = tk::Color::rgb8(255, 0, 0);
const tk::Color kBlue = tk::Color::rgb8(0, 0, 255);
// A clip larger than any canvas here, so images, SVGs and text are never cut.
const tk::Rectangle kEverywhere{0, 0, 4096, 4096};

TEST(SoftwareQuads, FillsInsideAndBlendsTheEdges) {
  Frame f;
  f.draw([](tk::Renderer& r) {
    r.fill_quad(quad({10, 10, 20, 20}), kRed);
    // The quad spans x 40.5 to 50.5, so columns 40 and 50 are half covered and 41 to 49 fully.
    r.fill_quad(quad({40.5f, 10, 10, 10}), kBlue);               // half a pixel column at each side
    r.fill_quad(quad({10, 40, 20, 20}, 8), kRed);                // rounded
    r.fill_quad(quad({40, 40, 10, 10}), kRed.with_alpha(0.5f));  // translucent
  });
  EXPECT_EQ(f.red(10, 10), 255);
  EXPECT_EQ(f.red(29, 29), 255);
  // The first quad covers pixels 10 to 29; 30 and 9 lie just outside it.
  EXPECT_EQ(f.red(30, 20), 0);
  EXPECT_EQ(f.red(9, 20), 0);
  EXPECT_NEAR(f.blue(40, 15), 128, 2) << "a column half covered";
  EXPECT_EQ(f.blue(41, 15), 255);
  EXPECT_NEAR(f.blue(50, 15), 128, 2);
  // The pixel at the quad's corner lies outside the arc of radius 8.
  EXPECT_EQ(f.red(10, 40), 0) << "the corner of a rounded quad is cut";
  EXPECT_EQ(f.red(20, 50), 255);
  const int edge = f.red(12, 42);  // on the rounded corner's edge
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);
  // Red at half alpha over black comes out near 128.
  EXPECT_NEAR(f.red(45, 45), 128, 2);
}

TEST(SoftwareQuads, BordersAreDrawnInsideTheEdge) {
  Frame f;
  f.draw([](tk::Renderer& r) {
    // A border 3 wide covers pixels 10, 11 and 12; the fill starts at 13.
    r.fill_quad(quad({10, 10, 20, 20}, 0, tk::Border{kBlue, 3}), kRed);
    // A transparent fill with a border 2 wide leaves the inside black.
    r.fill_quad(quad({40, 10, 20, 20}, 0, tk::Border{kBlue, 2}), tk::Color::transparent);
  });
  EXPECT_EQ(f.blue(10, 20), 255);
  EXPECT_EQ(f.blue(12, 20), 255);
  EXPECT_EQ(f.red(13, 20), 255) << "the fill starts where the border ends";
  EXPECT_EQ(f.blue(13, 20), 0);
  EXPECT_EQ(f.blue(41, 20), 255) << "a border without a background is a ring";
  EXPECT_EQ(f.blue(45, 20), 0);
  EXPECT_EQ(f.red(45, 20), 0);
}

TEST(SoftwareQuads, GradientsRunByTheirAngle) {
  struct Case {
    float angle;
    int first_x, first_y, last_x, last_y;
  };
  // pi runs from the top down, pi/2 from left to right, 0 from the bottom up.
  for (const Case& c : {Case{3.14159265f, 20, 10, 20, 49}, Case{1.5707963f, 10, 20, 49, 20}, Case{0, 20, 49, 20, 10}}) {
    Frame f;
    tk::Gradient g(c.angle);
    g.add_stop(0, kRed).add_stop(1, kBlue);
    f.draw([&](tk::Renderer& r) { r.fill_quad(quad({10, 10, 40, 40}), g); });
    EXPECT_GT(f.red(c.first_x, c.first_y), 240) << c.angle;
    EXPECT_LT(f.blue(c.first_x, c.first_y), 15) << c.angle;
    EXPECT_GT(f.blue(c.last_x, c.last_y), 240) << c.angle;
    // (30, 30) is the quad's centre, half way along the gradient at every angle.
    EXPECT_NEAR(f.red(30, 30), 128, 12) << "the middle is half way";
  }
  // Eight stops: each band shows its own stop.
  Frame f(80, 8);
  tk::Gradient g(1.5707963f);
  // Stop i sits at i / 7 of the 71-wide quad, about x = 10i, with red i × 30.
  for (int i = 0; i < 8; ++i) g.add_stop(static_cast<float>(i) / 7, tk::Color::rgb8(static_cast<std::uint8_t>(i * 30), 0, 0));
  // The test expects at most eight stops to be kept, so blue at x 35 stays 0.
  g.add_stop(0.5f, kBlue);  // a ninth stop is dropped
  f.draw([&](tk::Renderer& r) { r.fill_quad(quad({0, 0, 71, 8}), g); });
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(f.red(i * 10, 4), i * 30, 6) << i;
  EXPECT_EQ(f.blue(35, 4), 0);
}

// The shadow is white and the quad pure red, so green shows the shadow alone.
TEST(SoftwareQuads, ShadowsAreBlurredAndKeptWhileUsed) {
  Frame f(120, 120);
  const auto with_shadow = [](float blur) {
    return [blur](tk::Renderer& r) {
      tk::Quad q = quad({40, 40, 40, 40}, 4);
      q.shadow = tk::Shadow{tk::Color::white, {0, 8}, blur};
      r.fill_quad(q, kRed);
    };
  };
  f.draw(with_shadow(12));
  EXPECT_EQ(f.red(60, 60), 255);
  EXPECT_EQ(f.green(60, 60), 0) << "the quad covers its own shadow";
  // The quad spans 40 to 80 and its shadow is moved down 8; y 84 is just below the quad, y 100
  // further out in the blur.
  const int near = f.green(60, 84);
  const int far = f.green(60, 100);
  EXPECT_GT(near, far) << "the shadow fades with distance";
  EXPECT_GT(far, 0);
  // The last row lies beyond the blur's reach.
  EXPECT_EQ(f.green(60, 119), 0);
  // x 30 and 89 are each 10 outside the quad's left edge at 40 and its last column at 79.
  EXPECT_NEAR(f.green(30, 64), f.green(89, 64), 3) << "left and right alike";
  // y 36 is 4 above the quad and y 84 is 4 below it; the shadow moved down by its offset is
  // stronger below.
  EXPECT_GT(f.green(60, 84), f.green(60, 36)) << "moved down by its offset";
  // The counter counts blurs done so far; a later frame with the same radius reuses the first one,
  // while a new radius is blurred again.
  EXPECT_EQ(f.renderer.stats().shadow_blurs, 1U);
  f.draw(with_shadow(12));
  EXPECT_EQ(f.renderer.stats().shadow_blurs, 1U) << "a steady frame blurs nothing";
  f.draw(with_shadow(4));
  EXPECT_EQ(f.renderer.stats().shadow_blurs, 2U);
}

TEST(SoftwareLayers, ClipsAndDrawOrder) {
  Frame f;
  f.draw([](tk::Renderer& r) {
    r.push_clip({0, 0, 20, 64});
    r.fill_quad(quad({0, 0, 64, 10}), kBlue);  // cut at x = 20
    r.pop_clip();
    // Drawn later into layer 0, yet beneath the clip layer.
    r.fill_quad(quad({10, 0, 30, 10}), kRed);
  });
  EXPECT_EQ(f.blue(5, 5), 255);
  // Blue covering red at x 15 shows the clip layer is drawn over layer 0, though the red quad was
  // recorded after it.
  EXPECT_EQ(f.blue(15, 5), 255) << "the later layer covers layer 0";
  EXPECT_EQ(f.red(15, 5), 0);
  EXPECT_EQ(f.red(25, 5), 255);
  EXPECT_EQ(f.blue(30, 5), 0);
}

TEST(SoftwareLayers, TransformationsAndTheFrameScale) {
  Frame f;
  f.draw([](tk::Renderer& r) {
    // The scale applies first and then the translation: the 5 × 5 quad becomes 10 × 10 at (20,
    // 30), covering pixels 20 to 29 and 30 to 39.
    r.push_transformation(tk::Transformation::translate(20, 30));
    r.push_transformation(tk::Transformation::scale(2));
    r.fill_quad(quad({0, 0, 5, 5}), kRed);
    r.pop_transformation();
    r.pop_transformation();
  });
  EXPECT_EQ(f.red(20, 30), 255);
  EXPECT_EQ(f.red(29, 39), 255);
  EXPECT_EQ(f.red(30, 39), 0);
  EXPECT_EQ(f.red(19, 30), 0);

  // At a scale of 2 radii and borders grow with the quad.
  Frame hidpi(64, 64, 2);
  // At scale 2 the quad at 5 to 25 covers pixels 10 to 50, its border is 4 pixels wide, 10 to 13
  // on the left and 46 to 49 on the right, and pixel 50 lies outside.
  hidpi.draw([](tk::Renderer& r) { r.fill_quad(quad({5, 5, 20, 20}, 0, tk::Border{kBlue, 2}), kRed); });
  EXPECT_EQ(hidpi.blue(13, 30), 255) << "a 2-unit border is 4 pixels wide";
  EXPECT_EQ(hidpi.red(14, 30), 255);
  EXPECT_EQ(hidpi.red(45, 45), 255);
  EXPECT_EQ(hidpi.blue(49, 30), 255);
  EXPECT_EQ(hidpi.blue(50, 30), 0);
}

std::vector<std::uint8_t> checker() {
  // 2 × 2: red, green / blue, white.
  return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
}

TEST(SoftwareImages, DrawnScaledFadedAndDecodedOnce) {
  const tk::ImageHandle handle = tk::ImageHandle::from_rgba(2, 2, tk::Bytes(checker()));
  Frame f;
  const auto scene = [&](tk::Renderer& r) {
    // Nearest filtering stretches each of the 2 × 2 texels over a 10 × 10 block.
    tk::Image nearest{handle, tk::FilterMethod::Nearest};
    r.draw_image(nearest, {0, 0, 20, 20}, kEverywhere);
    // The test expects this image's red texel at about 128 over black, half strength.
    tk::Image faded{handle, tk::FilterMethod::Nearest, 0, 0.5f};
    r.draw_image(faded, {30, 0, 20, 20}, kEverywhere);
    // A path that cannot be read; the test expects the background to show where it would be.
    tk::Image missing{tk::ImageHandle::from_path("/nonexistent/picture.png")};
    r.draw_image(missing, {0, 30, 20, 20}, kEverywhere);
  };
  f.draw(scene);
  EXPECT_EQ(f.rgba(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(f.rgba(15, 5), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(f.rgba(5, 15), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(f.rgba(15, 15), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_NEAR(f.red(35, 5), 128, 2);
  EXPECT_EQ(f.rgba(10, 40), (std::array<int, 4>{0, 0, 0, 255})) << "an image that can't be read draws nothing";
  // Two decodes, the checker and the failed path; the second frame decodes nothing more.
  EXPECT_EQ(f.renderer.stats().images_decoded, 2U);
  f.draw(scene);
  EXPECT_EQ(f.renderer.stats().images_decoded, 2U) << "outcomes are kept per handle, failures too";

  // A linear filter blends neighbours.
  Frame smooth;
  // Without a filter given, x 10 lies on the border between the red and the green texel, and both
  // colours show there.
  smooth.draw([&](tk::Renderer& r) { r.draw_image(tk::Image{handle}, {0, 0, 20, 20}, kEverywhere); });
  EXPECT_GT(smooth.red(10, 2), 40);
  EXPECT_GT(smooth.green(10, 2), 40);
}

TEST(SoftwareImages, SvgsAreTintedAndCachedPerSize) {
  const std::string doc =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect x="0" y="0" width="10" height="5" fill="black"/></svg>)";
  const tk::SvgHandle handle = tk::SvgHandle::from_memory(tk::Bytes(std::vector<std::uint8_t>(doc.begin(), doc.end())));
  Frame f;
  // Captures side by value; handle is captured by reference and lives for the whole test.
  const auto scene = [&](float side) {
    return [&, side](tk::Renderer& r) {
      r.draw_svg(tk::Svg{handle, tk::Color::rgb8(0, 200, 0)}, {0, 0, side, side}, kEverywhere);
    };
  };
  f.draw(scene(20));
  // The rect fills the SVG's top half, which at side 20 is rows 0 to 9, drawn in the tint colour.
  EXPECT_EQ(f.rgba(10, 5), (std::array<int, 4>{0, 200, 0, 255})) << "tinted";
  EXPECT_EQ(f.green(10, 15), 0) << "the lower half is empty";
  EXPECT_EQ(f.renderer.stats().svgs_rendered, 1U);
  f.draw(scene(20));
  EXPECT_EQ(f.renderer.stats().svgs_rendered, 1U);
  // A new size is rasterized again; at side 40 the top half covers rows 0 to 19, so row 15 is
  // tinted.
  f.draw(scene(40));
  EXPECT_EQ(f.renderer.stats().svgs_rendered, 2U) << "rendered again at a new size";
  EXPECT_EQ(f.green(30, 15), 200);
}

// Text 20 in size with bounds of 400 × 100 in the named font.
tk::OwnedText label(std::string content, float size = 20) {
  tk::OwnedText t;
  t.content = std::move(content);
  t.bounds = {400, 100};
  t.size = size;
  t.font = tk::Font::with_name("Fira Sans");
  return t;
}

// Counts pixels in [x0, x1) × [y0, y1) whose channel exceeds 100; channel 0 is red, 1 green and 2
// blue through the shift of 16 − 8 × channel.
int ink(const Frame& f, int x0, int y0, int x1, int y1, int channel) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int v = static_cast<int>((f.canvas.pixel(x, y) >> (16 - 8 * channel)) & 0xFF);
      if (v > 100) ++n;
    }
  }
  return n;
}

TEST(SoftwareText, GlyphsAreCachedByKeyAndColour) {
  // Loads the fonts bundled with the tests, so "Fira Sans" is found.
  toolkit_tests::load_embedded_fonts();
  Frame f(200, 60);
  const auto scene = [](tk::Color second) {
    return [second](tk::Renderer& r) {
      r.fill_text(label("Hello"), {4, 4}, kRed, kEverywhere);
      r.fill_text(label("Hello"), {4, 30}, second, kEverywhere);
    };
  };
  f.draw(scene(kRed));
  const auto first = f.renderer.stats();
  // Both calls draw the same text with the same bounds and size, so one layout serves both places.
  EXPECT_EQ(first.text_layouts, 1U) << "one laid-out text serves both";
  EXPECT_GT(ink(f, 0, 0, 100, 28, 0), 40);
  EXPECT_GT(ink(f, 0, 28, 100, 60, 0), 40);
  f.draw(scene(kBlue));
  const auto second = f.renderer.stats();
  EXPECT_EQ(second.text_layouts, first.text_layouts);
  EXPECT_GT(second.glyph_rasterizations, first.glyph_rasterizations) << "a new colour is a new glyph image";
  EXPECT_GT(ink(f, 0, 28, 100, 60, 2), 40);
  EXPECT_EQ(ink(f, 0, 28, 100, 60, 0), 0);
  f.draw(scene(kBlue));
  // A third frame in the same colours rasterizes no new glyphs.
  EXPECT_EQ(f.renderer.stats().glyph_rasterizations, second.glyph_rasterizations);
}

TEST(SoftwareText, TextsNotDrawnForAFrameAreDroppedAndAlignmentMovesThem) {
  toolkit_tests::load_embedded_fonts();
  Frame f(200, 60);
  f.draw([](tk::Renderer& r) { r.fill_text(label("Apples"), {4, 4}, kRed, kEverywhere); });
  EXPECT_EQ(f.renderer.stats().text_layouts, 1U);
  f.draw([](tk::Renderer& r) { r.fill_text(label("Pears"), {4, 4}, kRed, kEverywhere); });
  EXPECT_EQ(f.renderer.stats().text_layouts, 2U);
  f.draw([](tk::Renderer& r) { r.fill_text(label("Apples"), {4, 4}, kRed, kEverywhere); });
  // A text left out of one frame is dropped from the cache, so drawing it again lays it out anew.
  EXPECT_EQ(f.renderer.stats().text_layouts, 3U) << "trimmed after a frame without it, laid out again";

  // Right alignment: the text ends at its position.
  f.draw([](tk::Renderer& r) {
    tk::OwnedText t = label("Apples");
    t.horizontal_alignment = tk::halign::right;
    // Right-aligned at x 196, so the ink should end before x 197 and nothing should reach left of
    // 120.
    r.fill_text(std::move(t), {196, 4}, kRed, kEverywhere);
  });
  EXPECT_EQ(ink(f, 0, 0, 120, 60, 0), 0);
  EXPECT_GT(ink(f, 120, 0, 200, 60, 0), 40);
  EXPECT_EQ(ink(f, 197, 0, 200, 60, 0), 0);
}

TEST(SoftwareDamage, OnlyWhatChangedIsRedrawn) {
  Frame f(400, 400);
  // A fixed blue quad and a 30 × 30 quad whose place and colour change between frames.
  const auto scene = [](float x, tk::Color c, float y = 120) {
    return [=](tk::Renderer& r) {
      r.fill_quad(quad({10, 10, 50, 50}), kBlue);
      r.fill_quad(quad({x, y, 30, 30}), c);
    };
  };
  auto regions = f.present(scene(100, kRed));
  ASSERT_EQ(regions.size(), 1U);
  EXPECT_EQ(regions[0], f.canvas.bounds()) << "the first frame is drawn whole";
  EXPECT_TRUE(f.present(scene(100, kRed)).empty()) << "an unchanged frame draws nothing";

  regions = f.present(scene(100, kBlue));
  ASSERT_EQ(regions.size(), 1U);
  // A colour change of the 30 × 30 quad at 100 to 130 damages at most 34 on each side, the quad
  // and a small margin.
  EXPECT_LE(regions[0].width(), 34);
  EXPECT_LE(regions[0].height(), 34);
  EXPECT_EQ(f.blue(110, 130), 255);

  // Moving far: the old and the new place, kept apart.
  regions = f.present(scene(350, kBlue, 350));
  EXPECT_EQ(regions.size(), 2U);
  EXPECT_EQ(f.blue(110, 130), 0) << "the old place is cleared";
  EXPECT_EQ(f.blue(360, 360), 255);

  // A clip that moves damages both its old and its new area.
  const auto clipped = [](float y) {
    return [=](tk::Renderer& r) {
      r.push_clip({0, y, 200, 20});
      r.fill_quad(quad({0, 0, 200, 200}), kRed);
      r.pop_clip();
    };
  };
  // The red band at y 0 to 20 moves to 100 to 120; each band is 200 × 20 = 4,000, so at least
  // 8,000 is redrawn but less than the whole 160,000.
  f.present(clipped(0));
  regions = f.present(clipped(100));
  int area = 0;
  for (const auto& r : regions) area += r.width() * r.height();
  EXPECT_GE(area, 2 * 200 * 20);
  EXPECT_LT(area, 400 * 400);
  EXPECT_EQ(f.red(100, 10), 0);
  EXPECT_EQ(f.red(100, 110), 255);

  // invalidate drops what is known of the last frame, so the next present redraws everything.
  f.renderer.invalidate();
  regions = f.present(clipped(100));
  ASSERT_EQ(regions.size(), 1U);
  EXPECT_EQ(regions[0], f.canvas.bounds());
}

TEST(SoftwareDamage, ParagraphsChangeWithTheirText) {
  toolkit_tests::load_embedded_fonts();
  const auto paragraph = [](std::string_view s) {
    tk::Text t;
    t.content = s;
    t.bounds = {200, 40};
    t.size = 16;
    t.font = tk::Font::with_name("Fira Sans");
    return lumenplate::build_plain_paragraph(t);
  };
  Frame f(200, 100);
  auto a = paragraph("Count: 1");
  f.present([&](tk::Renderer& r) { r.fill_paragraph(a, {0, 50, 200, 40}, kRed, kRed, kEverywhere); });
  // The same paragraph in the same place changes nothing.
  EXPECT_TRUE(f.present([&](tk::Renderer& r) { r.fill_paragraph(a, {0, 50, 200, 40}, kRed, kRed, kEverywhere); }).empty());
  auto b = paragraph("Count: 2");
  const auto regions = f.present([&](tk::Renderer& r) { r.fill_paragraph(b, {0, 50, 200, 40}, kRed, kRed, kEverywhere); });
  ASSERT_FALSE(regions.empty());
  // The paragraph is drawn from y 50, so every region should start at y 30 or below it.
  for (const auto& r : regions) EXPECT_GE(r.y0, 30) << "only the text's band";
}

}  // namespace
