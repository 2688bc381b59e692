// A 1320 x 800 window in which only a busy bar moves: the cost of such a
// frame (an animation event, drawing the view into the layer stack, finding
// what changed and redrawing only that) against a full redraw of the same
// window, printed as a ratio. Target: at most 0.10, since a busy bar asks
// for every frame while it shows.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/drawing_support.h"
#include "bench/ratio_reporter.h"
#include "lumenplate/text.h"
#include "src/views/busy_bar.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"
#include "src/views/theme.h"
#include "toolkit/layer_renderer.h"
#include "toolkit/software/software_renderer.h"
#include "toolkit/user_interface.h"
#include "toolkit/widgets.h"

namespace {

namespace tk = toolkit;
using namespace tk::widget;
using namespace tarnwick;

constexpr tk::Size WINDOW{1320, 800};

// A window of the launcher's shape: a sidebar, a header, a page of rows and
// a floating banner holding the busy bar.
std::unique_ptr<tk::Widget> window_view() {
  auto sidebar = tk::Column<void>().spacing(6).padding(12).width(200).height(tk::Length::fill());
  for (const char* tab : {"Addons", "Mods", "Clients", "Settings"}) {
    sidebar.add(button(text(tab).size(15)).width(tk::Length::fill()).style(style::nav_tab(tab[0] == 'A')));
  }
  auto rows = tk::Column<void>().spacing(8);
  for (int i = 0; i < 24; ++i) {
    rows.add(container(row(text(fmt::format("Addon number {} with a longer name", i)).width(tk::Length::fill()),
                           text("3.3.5").style(style::muted_text), button(text("Install")).style(style::blue_button))
                           .spacing(12)
                           .align(tk::Alignment::Center))
                 .padding(tk::Padding(4, 10))
                 .style(style::well));
  }
  auto banner = container(row(text("Looking at the patches of wotlk: Patch-enUS-3.MPQ").width(tk::Length::fill()),
                              busy_bar(160, 6))
                              .spacing(12)
                              .align(tk::Alignment::Center))
                    .padding(tk::Padding(10, 14))
                    .width(tk::Length::fill())
                    .style(style::floating_panel);
  auto page = column(container(view_title("Tarnwick", 22)).padding(20).height(80),
                     container(std::move(rows)).padding(tk::Padding(0, 20)).height(tk::Length::fill()),
                     container(std::move(banner)).padding(20))
                  .width(tk::Length::fill());
  return container(row(container(std::move(sidebar)).style(style::plain_panel), std::move(page)))
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .style(style::night)
      .into_widget();
}

struct Window {
  tk::UserInterface ui{window_view(), WINDOW, tk::Tree(), tarnwick_theme()};
  tk::LayerRenderer layers;
  tk::software::SoftwareRenderer renderer;
  tk::software::Canvas canvas{static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height)};
  tk::Instant now = tk::Clock::now();

  void frame(bool full) {
    now += std::chrono::milliseconds(16);
    const tk::Event redraw = tk::window::Event(tk::window::RedrawRequested{now});
    ui.update(std::span(&redraw, 1), tk::mouse::Cursor::unavailable());
    layers.begin_frame(WINDOW, 1);
    ui.draw(layers, tk::Defaults{tarnwick_theme().palette().text}, tk::mouse::Cursor::unavailable());
    layers.end_frame();
    if (full) renderer.invalidate();
    benchmark::DoNotOptimize(renderer.present(layers.layers(), canvas, tarnwick_theme().palette().background, 1));
  }
};

void FullRedraw(benchmark::State& state) {
  Window window;
  window.frame(true);
  for (auto _ : state) window.frame(true);
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BusyBarFrame(benchmark::State& state) {
  Window window;
  window.frame(true);
  const auto before = window.renderer.stats().regions_drawn;
  for (auto _ : state) window.frame(false);
  // Every frame redraws the bar's region, and only that.
  state.counters["regions"] = benchmark::Counter(
      static_cast<double>(window.renderer.stats().regions_drawn - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BusyBarFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  bench_support::load_window_fonts();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ratio = reporter.seconds["BusyBarFrame"] / reporter.seconds["FullRedraw"];
  fmt::print("busy bar frame / full redraw: {:.3f} (target <= 0.10)\n", ratio);
  return 0;
}
