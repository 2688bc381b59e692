// Draws a 1320 × 800 frame of 300 text labels, 200 bordered rounded quads
// and 50 icons with the toolkit's software renderer, and the same scene with
// cairo (FreeType fonts, the same font files and sizes) in the same run, and
// prints the ratio; target at most 1.0. Also prints what 200 blurred shadows
// add, as a ratio to the frame without them, and shows that a second,
// unchanged frame does no text work (and draws nothing at all).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/drawing_support.h"
#include "lumenplate/text.h"
#include "toolkit/layer_renderer.h"
#include "toolkit/media.h"
#include "toolkit/software/software_renderer.h"
#include "toolkit/text.h"

namespace {

namespace tk = toolkit;
namespace sw = toolkit::software;

// Size of the frame, the canvas, the cairo surface and the clip, in pixels at scale 1.
constexpr int kWidth = 1320;
constexpr int kHeight = 800;
using bench_support::icon_handle;
using bench_support::kFontDir;

// x and y are the line's top-left corner; size is the font size in pixels.
struct Label {
  std::string text;
  float x, y, size;
  tk::Color color;
};
// radius is the corner radius, border the edge width, both in pixels.
struct Box {
  tk::Rectangle bounds;
  float radius, border;
  tk::Color fill, edge;
};
struct Icon {
  float x, y;
  tk::Color tint;
};
struct Scene {
  std::vector<Label> labels;
  std::vector<Box> boxes;
  std::vector<Icon> icons;
};

// A fixed scene from a small deterministic generator.
const Scene& scene() {
  // A linear congruential step modulo 2^32 through unsigned wrap-around; seed >> 8 keeps 24 bits,
  // so next(lo, hi) lies in [lo, hi). The calls run in a fixed order, so ours and cairo draw the
  // very same scene on every run.
  static const Scene s = [] {
    Scene out;
    std::uint32_t seed = 12345;
    const auto next = [&](float lo, float hi) {
      seed = seed * 1664525u + 1013904223u;
      return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    const char* words[] = {"Addons", "Clients", "Settings", "Download", "Repair", "Realmlist", "Patch", "Version",
                           "Install", "Update", "Remove", "Import", "Export", "Language", "Folder", "Torrent"};
    for (int i = 0; i < 200; ++i) {
      // The top-left corner stays 160 and 60 pixels from the far edges, the largest width and
      // height, so every box lies inside the frame.
      const tk::Rectangle b{next(0, kWidth - 160), next(0, kHeight - 60), next(60, 160), next(24, 60)};
      out.boxes.push_back({b, next(2, 10), next(1, 2.5f), tk::Color{next(0, 0.4f), next(0, 0.4f), next(0.1f, 0.5f), 1},
                           tk::Color{next(0.3f, 0.8f), next(0.3f, 0.8f), next(0.3f, 0.8f), 1}});
    }
    for (int i = 0; i < 300; ++i) {
      // For i = 1 this is "Clients Remove 1": words[1] and words[(7 + 3) % 16], the words at 1 and
      // 10.
      std::string t = fmt::format("{} {} {}", words[i % 16], words[(i * 7 + 3) % 16], i);
      // Sizes cycle 13, 14, 16 by i % 3.
      const float size = (i % 3 == 0) ? 13 : (i % 3 == 1 ? 14 : 16);
      out.labels.push_back({std::move(t), next(0, kWidth - 180), next(0, kHeight - 24), size,
                            tk::Color{next(0.7f, 1), next(0.7f, 1), next(0.7f, 1), 1}});
    }
    for (int i = 0; i < 50; ++i) {
      // Icon positions are rounded to whole pixels, so neither side draws a shifted bitmap.
      out.icons.push_back({std::round(next(0, kWidth - 24)), std::round(next(0, kHeight - 24)),
                           tk::Color{next(0.5f, 1), next(0.4f, 0.9f), next(0, 0.3f), 1}});
    }
    return out;
  }();
  return s;
}


void load_fonts() { bench_support::load_fira_sans(); }

// ---- ours ----

void file_scene(tk::LayerRenderer& r, bool shadows) {
  const Scene& s = scene();
  r.begin_frame({kWidth, kHeight}, 1);
  const tk::Rectangle clip{0, 0, kWidth, kHeight};
  for (const Box& b : s.boxes) {
    tk::Quad q{b.bounds, tk::Border{b.edge, b.border, tk::Radius(b.radius)}, {}, false};
    if (shadows) q.shadow = tk::Shadow{tk::Color::black.with_alpha(0.6f), {0, 3}, 10};
    r.fill_quad(q, b.fill);
  }
  for (const Icon& i : s.icons) {
    tk::Svg svg;
    svg.handle = icon_handle();
    svg.color = i.tint;
    r.draw_svg(std::move(svg), {i.x, i.y, 24, 24}, clip);
  }
  for (const Label& l : s.labels) {
    tk::OwnedText t;
    t.content = l.text;
    t.bounds = {400, 40};
    t.size = l.size;
    t.font = tk::Font::with_name("Fira Sans");
    t.wrapping = tk::wrap_mode::none;
    r.fill_text(std::move(t), {l.x, l.y}, l.color, clip);
  }
  r.end_frame();
}

// full is one rectangle covering the canvas, so draw repaints every pixel each frame; present in
// second_frame_report instead works out what changed.
struct Ours {
  tk::LayerRenderer layers;
  sw::SoftwareRenderer renderer;
  sw::Canvas canvas{kWidth, kHeight};
  const std::vector<sw::PixelRect> full{{0, 0, kWidth, kHeight}};

  void frame(bool shadows) {
    file_scene(layers, shadows);
    renderer.draw(layers.layers(), canvas, tk::Color::rgb8(11, 11, 20), full);
  }
};

void BM_Ours(benchmark::State& state) {
  load_fonts();
  Ours ours;
  ours.frame(false);  // fills the caches, as any shown frame has
  for (auto _ : state) {
    ours.frame(false);
    benchmark::DoNotOptimize(ours.canvas.pixels().data());
  }
}

// Times the same scene with a shadow under every box; main divides its time by that of Ours/frame.
void BM_OursShadows(benchmark::State& state) {
  load_fonts();
  Ours ours;
  ours.frame(true);
  for (auto _ : state) {
    ours.frame(true);
    benchmark::DoNotOptimize(ours.canvas.pixels().data());
  }
}

// ---- cairo ----

struct Cairo {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Keyed by premultiplied tint, so icons sharing a tint share one surface.
  std::map<std::uint32_t, cairo_surface_t*> icons;  // by tint

  Cairo() {
    FT_Init_FreeType(&library);
    FT_New_Face(library, (kFontDir + "FiraSans-Regular.ttf").c_str(), 0, &face);
    font = cairo_ft_font_face_create_for_ft_face(face, 0);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cr = cairo_create(surface);
    // The icons rendered once per tint, as our renderer keeps them.
    auto doc = tk::SvgDocument::open(icon_handle());
    for (const Icon& i : scene().icons) {
      const std::uint32_t key = sw::premultiply(i.tint);
      if (icons.count(key)) continue;
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
      // Flush before writing the pixels directly and mark dirty after, as cairo requires for
      // direct access.
      cairo_surface_flush(s);
      doc->render(24, 24, reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)));
      auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
      // Only each rendered pixel's alpha byte is kept, passed with the tint to sw::scale_pixel.
      for (int k = 0; k < 24 * 24; ++k) px[k] = sw::scale_pixel(key, px[k] >> 24);
      cairo_surface_mark_dirty(s);
      icons[key] = s;
    }
  }
  // Each object is released before the one it was created from: the context before its surface,
  // the cairo face before the FreeType face, the face before the library.
  ~Cairo() {
    for (auto& [k, s] : icons) cairo_surface_destroy(s);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }

  // Four quarter arcs clockwise from the top-right corner; new_sub_path keeps a line from joining
  // it to the previous point.
  void rounded(const tk::Rectangle& r, float radius) {
    const double x = r.x, y = r.y, w = r.width, h = r.height, rad = radius;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }

  void frame() {
    const Scene& s = scene();
    cairo_set_source_rgb(cr, 11 / 255.0, 11 / 255.0, 20 / 255.0);
    cairo_paint(cr);
    for (const Box& b : s.boxes) {
      rounded(b.bounds, b.radius);
      cairo_set_source_rgba(cr, b.fill.r, b.fill.g, b.fill.b, b.fill.a);
      cairo_fill(cr);
      // The border inside the edge, as ours draws it.
      const float half = b.border / 2;
      rounded({b.bounds.x + half, b.bounds.y + half, b.bounds.width - b.border, b.bounds.height - b.border},
              std::max(0.0f, b.radius - half));
      cairo_set_source_rgba(cr, b.edge.r, b.edge.g, b.edge.b, b.edge.a);
      cairo_set_line_width(cr, b.border);
      cairo_stroke(cr);
    }
    for (const Icon& i : s.icons) {
      // operator[] always finds a surface here, because the constructor made one for every tint in
      // the scene.
      cairo_set_source_surface(cr, icons[sw::premultiply(i.tint)], i.x, i.y);
      cairo_rectangle(cr, i.x, i.y, 24, 24);
      cairo_fill(cr);
    }
    cairo_set_font_face(cr, font);
    for (const Label& l : s.labels) {
      cairo_set_font_size(cr, l.size);
      cairo_set_source_rgba(cr, l.color.r, l.color.g, l.color.b, l.color.a);
      // The baseline where ours puts it: the line's top plus the ascent.
      cairo_move_to(cr, l.x, l.y + l.size * 0.935);
      cairo_show_text(cr, l.text.c_str());
    }
    // Flushed so the pixel data is complete before it is read.
    cairo_surface_flush(surface);
  }
};

void BM_Cairo(benchmark::State& state) {
  Cairo cairo;
  cairo.frame();
  for (auto _ : state) {
    cairo.frame();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(cairo.surface));
  }
}

// Keys by the full registered name, such as "Ours/frame", and a later run of a name replaces the
// earlier one instead of keeping the least. Only iteration runs are kept, never aggregates.
class Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Two frames of the same scene through the window's path (damage, then
// drawing what changed), and one with a single quad changed.
void second_frame_report() {
  // Stats are running totals, so the second frame's work is its totals minus the first's. Drawing
  // through present rather than draw lets the damage of an unchanged frame decide what is redrawn.
  load_fonts();
  Ours ours;
  file_scene(ours.layers, false);
  ours.renderer.present(ours.layers.layers(), ours.canvas, tk::Color::rgb8(11, 11, 20));
  const sw::RenderStats first = ours.renderer.stats();
  file_scene(ours.layers, false);
  const auto regions = ours.renderer.present(ours.layers.layers(), ours.canvas, tk::Color::rgb8(11, 11, 20));
  const sw::RenderStats second = ours.renderer.stats();
  fmt::print("first frame:  {} text layouts, {} glyph rasterisations, {} glyphs drawn\n", first.text_layouts,
             first.glyph_rasterizations, first.glyphs_drawn);
  fmt::print("second frame, unchanged: {} text layouts, {} glyph rasterisations, {} glyphs drawn, {} regions redrawn{}\n",
             second.text_layouts - first.text_layouts, second.glyph_rasterizations - first.glyph_rasterizations,
             second.glyphs_drawn - first.glyphs_drawn, regions.size(),
             second.text_layouts == first.text_layouts && second.glyph_rasterizations == first.glyph_rasterizations &&
                     second.glyphs_drawn == first.glyphs_drawn
                 ? " (no text work: OK)"
                 : " (MISSED)");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Ours/frame", BM_Ours)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Cairo/frame", BM_Cairo)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ours/frame_with_shadows", BM_OursShadows)->Unit(benchmark::kMillisecond);
  // Initialize comes after registering, and the filters it reads apply to these three.
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The reporter's map stays valid after Shutdown, so the ratios print afterwards.
  benchmark::Shutdown();
  fmt::print("\n");
  const auto& s = reporter.seconds;
  if (s.count("Ours/frame") && s.count("Cairo/frame")) {
    // For example, 8 ms against 10 ms gives 0.80, printed as OK.
    const double ratio = s.at("Ours/frame") / s.at("Cairo/frame");
    fmt::print("frame {}x{}: ours {:.2f} ms, cairo {:.2f} ms, ratio {:.2f} (target <= 1.0: {})\n", kWidth, kHeight,
               s.at("Ours/frame") * 1e3, s.at("Cairo/frame") * 1e3, ratio, ratio <= 1.0 ? "OK" : "MISSED");
  }
  if (s.count("Ours/frame") && s.count("Ours/frame_with_shadows")) {
    fmt::print("200 blurred shadows: {:.2f} ms, {:.2f} times the frame without them\n",
               s.at("Ours/frame_with_shadows") * 1e3, s.at("Ours/frame_with_shadows") / s.at("Ours/frame"));
  }
  second_frame_report();
  // TARNWICK_BENCH_PNG=<folder> keeps both frames to look at.
  if (const char* dir = std::getenv("TARNWICK_BENCH_PNG")) {
    // Fresh objects draw one frame each only for the PNG files, after every timing is done.
    Ours ours;
    ours.frame(false);
    (void)sw::write_png(std::string(dir) + "/renderer-ours.png", ours.canvas);
    Cairo cairo;
    cairo.frame();
    cairo_surface_write_to_png(cairo.surface, (std::string(dir) + "/renderer-cairo.png").c_str());
  }
  return 0;
}
