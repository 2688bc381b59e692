// Scrolls a 1,000-row list (a text, a bordered quad and an icon per row) in
// a 1320 × 800 window for 300 frames at 1x and 2x, through the toolkit as
// the window runs it: the wheel event, the view's layout, the layer stack
// and the software renderer's damage and drawing. cairo draws the same
// visible rows of each frame in the same run. Prints our median and
// slowest frame as ratios to cairo's; target at both scales: median <= 1.0
// and our slowest frame no slower than cairo's slowest. The scroll runs five
// times and each frame counts with its fastest run, so that the scheduler of
// a shared machine does not decide which frame is slowest.
#include <cairo-ft.h>
#include <cairo.h>
#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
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
#include "toolkit/user_interface.h"
#include "toolkit/widgets.h"

namespace {

namespace tk = toolkit;
namespace sw = toolkit::software;
using Clock = std::chrono::steady_clock;

constexpr tk::Size kWindow{1320, 800};
constexpr int kRows = 1000;
constexpr int kFrames = 300;
constexpr int kRounds = 5;
constexpr float kRowHeight = 44;
constexpr float kRowGap = 4;
constexpr float kStep = 37.5f;  // pixels scrolled per frame, as a touchpad gives them
constexpr float kPad = 16;      // the list's padding
using bench_support::icon_handle;
using bench_support::kFontDir;
const tk::Color kBackground = tk::Color::rgb8(11, 11, 20);
const tk::Color kFill = tk::Color::rgb8(26, 25, 32);
const tk::Color kEdge = tk::Color::rgb8(104, 100, 96);
const tk::Color kText = tk::Color::rgb8(230, 226, 220);
const tk::Color kTint = tk::Color::rgb8(255, 199, 0);

std::string row_text(int i) {
  static const char* words[] = {"Addons", "Clients", "Settings", "Download", "Repair", "Realmlist", "Patch", "Version"};
  return fmt::format("{} {} — entry {} of the list", words[i % 8], words[(i * 5 + 3) % 8], i);
}


void load_fonts() {
  bench_support::load_fira_sans();
  tk::set_text_defaults({tk::Font::with_name("Fira Sans"), 16});
}

// ---- ours ----

tk::container::Style row_style(const tk::Theme&) {
  tk::container::Style s;
  s.background = tk::Background(kFill);
  s.border = tk::Border{kEdge, 1, tk::Radius(4)};
  s.snap = true;
  return s;
}

tk::Element<int> list_view() {
  using namespace tk::widget;
  auto rows = tk::Column<int>();
  for (int i = 0; i < kRows; ++i) {
    auto icon = svg(icon_handle()).width(20).height(20).style([](const tk::Theme&, tk::svg::Status) {
      return tk::svg::Style{kTint};
    });
    rows = std::move(rows).push(container(row(std::move(icon), text(row_text(i)).size(15).color(kText))
                                              .spacing(10)
                                              .align(tk::Alignment::Center))
                                    .padding(tk::Padding(0, 12))
                                    .height(kRowHeight)
                                    .width(tk::Fill)
                                    .align_y(tk::Alignment::Center)
                                    .style(row_style));
  }
  return container(scrollable(std::move(rows).spacing(kRowGap).width(tk::Fill)).id(tk::widget::Id("list")))
      .padding(kPad);
}

struct Ours {
  explicit Ours(float scale)
      : scale(scale), ui(list_view().into_widget(), kWindow, tk::Tree(), tk::Theme::dark()),
        canvas(static_cast<int>(kWindow.width * scale), static_cast<int>(kWindow.height * scale)) {}

  void frame(bool scroll) {
    if (scroll) {
      const tk::Event wheel =
          tk::mouse::Event(tk::mouse::WheelScrolled{{tk::mouse::ScrollDelta::Unit::Pixels, 0, -kStep}});
      ui.update(std::span(&wheel, 1), tk::mouse::Cursor::at({kWindow.width / 2, kWindow.height / 2}));
    }
    layers.begin_frame({kWindow.width * scale, kWindow.height * scale}, scale);
    ui.draw(layers, tk::Defaults{kText}, tk::mouse::Cursor::unavailable());
    layers.end_frame();
    renderer.present(layers.layers(), canvas, kBackground, scale);
  }

  float scale;
  tk::UserInterface ui;
  tk::LayerRenderer layers;
  sw::SoftwareRenderer renderer;
  sw::Canvas canvas;
};

// ---- cairo ----

struct Cairo {
  explicit Cairo(float scale) : scale(scale) {
    FT_Init_FreeType(&library);
    FT_New_Face(library, (kFontDir + "FiraSans-Regular.ttf").c_str(), 0, &face);
    font = cairo_ft_font_face_create_for_ft_face(face, 0);
    width = static_cast<int>(kWindow.width * scale);
    height = static_cast<int>(kWindow.height * scale);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr = cairo_create(surface);
    // The icon rendered once at its device size, as our renderer keeps it.
    const int side = static_cast<int>(20 * scale);
    icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_surface_flush(icon);
    auto doc = tk::SvgDocument::open(icon_handle());
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(icon));
    doc->render(side, side, px);
    const std::uint32_t tint = sw::premultiply(kTint);
    for (int k = 0; k < side * side; ++k) px[k] = sw::scale_pixel(tint, px[k] >> 24);
    cairo_surface_mark_dirty(icon);
  }
  ~Cairo() {
    cairo_surface_destroy(icon);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }

  void rounded(double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }

  // The rows visible at `offset`, clipped to the list's area.
  void frame(float offset) {
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_source_rgb(cr, kBackground.r, kBackground.g, kBackground.b);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    const double left = kPad, top = kPad, w = kWindow.width - 2 * kPad, h = kWindow.height - 2 * kPad;
    cairo_rectangle(cr, left, top, w, h);
    cairo_clip(cr);
    cairo_set_font_face(cr, font);
    cairo_set_font_size(cr, 15);
    const float pitch = kRowHeight + kRowGap;
    const int first = std::max(0, static_cast<int>(offset / pitch));
    for (int i = first; i < kRows; ++i) {
      const double y = top + i * pitch - offset;
      if (y > top + h) break;
      rounded(left, y, w, kRowHeight, 4);
      cairo_set_source_rgb(cr, kFill.r, kFill.g, kFill.b);
      cairo_fill(cr);
      rounded(left + 0.5, y + 0.5, w - 1, kRowHeight - 1, 3.5);
      cairo_set_source_rgb(cr, kEdge.r, kEdge.g, kEdge.b);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      const double ix = left + 12, iy = y + (kRowHeight - 20) / 2;
      cairo_save(cr);
      cairo_scale(cr, 1 / scale, 1 / scale);
      cairo_set_source_surface(cr, icon, std::round(ix * scale), std::round(iy * scale));
      cairo_rectangle(cr, std::round(ix * scale), std::round(iy * scale), 20 * scale, 20 * scale);
      cairo_fill(cr);
      cairo_restore(cr);
      cairo_set_source_rgb(cr, kText.r, kText.g, kText.b);
      cairo_move_to(cr, ix + 30, y + kRowHeight / 2 + 15 * 0.35);
      const std::string t = row_text(i);
      cairo_show_text(cr, t.c_str());
    }
    cairo_surface_flush(surface);
  }

  float scale;
  int width = 0, height = 0;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_surface_t* icon = nullptr;
  cairo_t* cr = nullptr;
};

struct Times {
  double median = 0;
  double slowest = 0;
};

Times summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

bool measure(float scale) {
  Ours ours(scale);
  Cairo cairo(scale);
  ours.frame(false);  // the first frame fills the caches, as the window's first frame does
  cairo.frame(0);
  // The same scroll several times over; each frame's time is the least of
  // its runs, so that a frame the shared machine preempted does not count
  // as slow. Ours and cairo alternate frame by frame.
  std::vector<double> ours_ms(kFrames, 1e9), cairo_ms(kFrames, 1e9);
  for (int round = 0; round < kRounds; ++round) {
    ours.ui.operate(tk::widget::ScrollTo{tk::widget::Id("list"), {0, 0}});
    float offset = 0;
    for (int f = 0; f < kFrames; ++f) {
      auto t0 = Clock::now();
      ours.frame(true);
      auto t1 = Clock::now();
      offset += kStep;
      cairo.frame(offset);
      auto t2 = Clock::now();
      ours_ms[f] = std::min(ours_ms[f], std::chrono::duration<double, std::milli>(t1 - t0).count());
      cairo_ms[f] = std::min(cairo_ms[f], std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
  }
  const Times o = summarise(ours_ms), c = summarise(cairo_ms);
  const auto& stats = ours.renderer.stats();
  fmt::print("ours per frame: {:.1f} regions drawn, {:.0f} glyphs drawn, {:.1f} glyph rasterisations\n",
             static_cast<double>(stats.regions_drawn) / (kRounds * kFrames + 1),
             static_cast<double>(stats.glyphs_drawn) / (kRounds * kFrames + 1),
             static_cast<double>(stats.glyph_rasterizations) / (kRounds * kFrames + 1));
  const double median = o.median / c.median, slowest = o.slowest / c.slowest;
  const bool ok = median <= 1.0 && slowest <= 1.0;
  fmt::print("scale {}x ({}x{}): ours median {:.2f} ms, slowest {:.2f} ms; cairo median {:.2f} ms, slowest {:.2f} ms\n",
             scale, cairo.width, cairo.height, o.median, o.slowest, c.median, c.slowest);
  fmt::print("  median ratio {:.2f} (target <= 1.0), slowest ratio {:.2f} (target <= 1.0): {}\n", median, slowest,
             ok ? "OK" : "MISSED");
  // TARNWICK_BENCH_PNG=<folder> keeps the last frame of both to look at.
  if (const char* dir = std::getenv("TARNWICK_BENCH_PNG")) {
    (void)sw::write_png(fmt::format("{}/scroll-ours-{}x.png", dir, scale), ours.canvas);
    cairo_surface_write_to_png(cairo.surface, fmt::format("{}/scroll-cairo-{}x.png", dir, scale).c_str());
  }
  return ok;
}

}  // namespace

int main() {
  load_fonts();
  fmt::print("Scrolling {} rows for {} frames, {} px a frame; each frame's time is the least of {} runs\n", kRows,
             kFrames, kStep, kRounds);
  // TARNWICK_BENCH_SCALE=1 or 2 measures one scale only.
  const char* only = std::getenv("TARNWICK_BENCH_SCALE");
  const bool one = only && std::string(only) == "2" ? true : measure(1);
  const bool two = only && std::string(only) == "1" ? true : measure(2);
  fmt::print("{}\n", one && two ? "target met at both scales" : "target MISSED");
  return 0;
}
