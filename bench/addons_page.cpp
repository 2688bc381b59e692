// The Addons page of a large client: 3,000 catalog entries and 600 installed
// folders (500 of them from the catalog, 100 by hand). Measures rebuilding
// the list model and the page's view (a card for every visible item), which
// every update of the window does, against a full software-renderer draw of
// the same 1320 x 800 frame in the same run (the new tree laid out against
// the last frame's widget state, drawn into the layer stack, every pixel
// drawn), and prints the ratio. Target: at most 1.0, so that building the
// page never costs more than drawing it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/drawing_support.h"
#include "bench/ratio_reporter.h"
#include "src/addons/view.h"
#include "src/i18n.h"
#include "src/views/theme.h"
#include "toolkit/layer_renderer.h"
#include "toolkit/software/software_renderer.h"
#include "toolkit/user_interface.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;

constexpr tk::Size WINDOW{1320, 800};
constexpr int ENTRIES = 3000;
constexpr int FROM_CATALOG = 500;
constexpr int BY_HAND = 100;

struct Client {
  AddonsPage page;
  Catalog catalog;
  core::ClientIdentity identity;
  core::AddonScan scan;

  Client() {
    static const char* words[] = {"Bag", "Quest", "Raid", "Boss", "Map", "Auction", "Loot", "Timer", "Chat", "Unit"};
    catalog.sources = {{"gh", "GitHub", "https://github.com"}, {"wago", "Wago", "https://addons.wago.io"}};
    for (int i = 0; i < ENTRIES; ++i) {
      const std::string name = fmt::format("{}{}{:04}", words[i % 10], words[(i / 10) % 10], i);
      core::Download download;
      download.source = i % 3 ? "gh" : "wago";
      download.name = name;
      download.url = fmt::format("https://github.com/someone/{}/archive/main.zip", name);
      download.updated = fmt::format("2024-{:02}-{:02}", 1 + i % 12, 1 + i % 28);
      download.folders = {{name, fmt::format("1.{}", i % 7), 30300, {}}};
      catalog.entries.push_back({name, fmt::format("{} helps with {} and {}.", name, words[i % 10], words[(i * 7) % 10]),
                                 {std::move(download)}, {}, {}});
    }
    identity.folder = "/games/wotlk";
    const auto add_folder = [&](std::string name, const core::Entry* entry) {
      core::InstalledFolder f;
      f.name = std::move(name);
      f.raw_name = f.name;
      f.path = identity.folder / "Interface/AddOns" / f.name;
      f.toc = core::Toc{};
      f.toc->version = "1.0";
      f.toc->interface = 30300;
      f.toc->title = f.name;
      if (entry) {
        const auto& download = entry->downloads.front();
        f.marker = core::Marker{download.source, download.name, download.url};
      }
      scan.folders.push_back(std::move(f));
    };
    for (int i = 0; i < FROM_CATALOG; ++i) {
      const core::Entry& entry = catalog.entries[static_cast<std::size_t>(i * (ENTRIES / FROM_CATALOG))];
      add_folder(entry.name, &entry);
      scan.saved[core::lower_ascii(entry.name)] = {identity.folder / "WTF/Account/ME/SavedVariables" / (entry.name + ".lua")};
    }
    for (int i = 0; i < BY_HAND; ++i) add_folder(fmt::format("Hand{:03}", i), nullptr);
    std::ranges::sort(scan.folders, {}, [](const core::InstalledFolder& f) { return core::lower_ascii(f.name); });
    scan.archives = std::make_shared<core::mpq::LoadOrder>();
    scan.complete = true;
  }

  AddonsPageView view() const { return {page, catalog, &identity, &scan, false, false}; }
};

const Client& client() {
  static const Client made;
  return made;
}

void PageView(benchmark::State& state) {
  const Client& c = client();
  for (auto _ : state) {
    auto page = view_addons_content(c.view());
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(PageView)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What the window does with the view after an update: lays the new tree out
// against the last frame's widget state, draws it into the layer stack and
// has the software renderer draw every pixel.
void FullDraw(benchmark::State& state) {
  const Client& c = client();
  std::optional<tk::UserInterface> ui;
  ui.emplace(view_addons_content(c.view()).into_widget(), WINDOW, tk::Tree(), tarnwick_theme());
  tk::LayerRenderer layers;
  tk::software::SoftwareRenderer renderer;
  tk::software::Canvas canvas(static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height));
  for (auto _ : state) {
    state.PauseTiming();
    auto root = view_addons_content(c.view()).into_widget();
    tk::Tree cache = std::move(*ui).into_cache();
    ui.reset();
    state.ResumeTiming();
    ui.emplace(std::move(root), WINDOW, std::move(cache), tarnwick_theme());
    layers.begin_frame(WINDOW, 1);
    ui->draw(layers, tk::Defaults{tarnwick_theme().palette().text}, tk::mouse::Cursor::unavailable());
    layers.end_frame();
    renderer.invalidate();
    benchmark::DoNotOptimize(renderer.present(layers.layers(), canvas, tarnwick_theme().palette().background, 1));
  }
}
BENCHMARK(FullDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  bench_support::load_window_fonts();
  initialize_interleaved(argc, argv);
  client();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double view = reporter.seconds["PageView"];
  const double draw = reporter.seconds["FullDraw"];
  if (view > 0 && draw > 0) {
    fmt::print("addons page view ({} cards) / full draw of the frame: {:.1f} ms / {:.1f} ms = {:.2f} (target <= 1.0)\n",
               ENTRIES + BY_HAND, view * 1e3, draw * 1e3, view / draw);
  }
  benchmark::Shutdown();
  return 0;
}
