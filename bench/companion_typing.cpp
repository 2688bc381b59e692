// Typing 100 characters into the Clients page's companion field of a
// 1320 x 800 window: per keystroke the key events, the update function, a
// new view of the whole window laid out against the kept widget state, and a
// redraw of what changed; against a full redraw of the same window (a new
// view laid out and every pixel drawn), printed as a ratio. Target: at most 1.0.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/drawing_support.h"
#include "bench/ratio_reporter.h"
#include "lumenplate/text.h"
#include "src/app/update.h"
#include "src/views/root.h"
#include "src/views/theme.h"
#include "toolkit/layer_renderer.h"
#include "toolkit/text.h"
#include "toolkit/software/software_renderer.h"
#include "toolkit/user_interface.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;

constexpr tk::Size WINDOW{1320, 800};
const std::filesystem::path FOLDER = "/games/World of Warcraft 3.3.5a";

// The Clients tab of an open, read client with two languages and a torrent.
App clients_app() {
  App app;
  app.tab = Tab::Clients;
  app.clients.shown = true;
  app.config.installations = {FOLDER, "/games/other"};
  app.config.selected = FOLDER;
  OpenClient open;
  open.identity.folder = FOLDER;
  open.identity.exe = FOLDER / "Wow.exe";
  open.identity.version = {3, 3, 5, 12340};
  open.identity.locale = core::Locale::enUS;
  app.client = std::move(open);
  core::ClientFacts facts;
  facts.size = 17'825'792'000;
  facts.locales = {core::Locale::enUS, core::Locale::esES};
  facts.locale = core::Locale::enUS;
  facts.realmlist = core::RealmlistFacts{FOLDER / "Data/enUS/realmlist.wtf", "logon.example.com", false, {}, true};
  facts.large_address_aware = core::LargeAddressAware::Off;
  app.clients.clients[FOLDER] = client_entry::Read{facts};
  app.config.torrents[FOLDER] = ClientTorrent{.name = "World of Warcraft 3.3.5a HD"};
  return app;
}

struct Window {
  App app = clients_app();
  std::unique_ptr<tk::UserInterface> ui =
      std::make_unique<tk::UserInterface>(view(app).into_widget(), WINDOW, tk::Tree(), tarnwick_theme());
  tk::LayerRenderer layers;
  tk::software::SoftwareRenderer renderer;
  tk::software::Canvas canvas{static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height)};
  std::size_t typed = 0;

  Window() {
    ui->operate(tk::widget::Focus{tk::widget::Id("clients-companion")});
    draw(true);
  }

  // A new view of the window, laid out against the widget state kept so far.
  void rebuild() {
    tk::Tree cache = std::move(*ui).into_cache();
    ui = std::make_unique<tk::UserInterface>(view(app).into_widget(), WINDOW, std::move(cache), tarnwick_theme());
  }
  void draw(bool full) {
    layers.begin_frame(WINDOW, 1);
    ui->draw(layers, tk::Defaults{tarnwick_theme().palette().text}, tk::mouse::Cursor::unavailable());
    layers.end_frame();
    if (full) renderer.invalidate();
    benchmark::DoNotOptimize(renderer.present(layers.layers(), canvas, tarnwick_theme().palette().background, 1));
  }
  void keystroke() {
    const std::string c(1, static_cast<char>('a' + typed++ % 26));
    tk::keyboard::KeyPressed press;
    press.key = tk::keyboard::Key::character(c);
    press.text = c;
    const tk::Event events[] = {tk::keyboard::Event(std::move(press)),
                                tk::keyboard::Event(tk::keyboard::KeyReleased{tk::keyboard::Key::character(c), {}, {}})};
    auto outcome = ui->update(events, tk::mouse::Cursor::unavailable());
    for (auto& m : outcome.messages) (void)update(app, std::move(m).take<Message>());
    rebuild();
    draw(false);
  }
};

constexpr int KEYSTROKES = 100;

void FullRedraw(benchmark::State& state) {
  Window window;
  for (auto _ : state) {
    window.rebuild();
    window.draw(true);
  }
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One iteration types 100 characters; the ratio divides by 100.
void TypeCompanion(benchmark::State& state) {
  std::string last;
  for (auto _ : state) {
    state.PauseTiming();
    Window window;
    state.ResumeTiming();
    for (int i = 0; i < KEYSTROKES; ++i) window.keystroke();
    state.PauseTiming();
    last = launch_settings_for(window.app.config.launch, FOLDER).companion;
    state.ResumeTiming();
  }
  if (last.size() != KEYSTROKES) state.SkipWithError("the typed text did not reach the settings");
}
BENCHMARK(TypeCompanion)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  bench_support::load_window_fonts();
  initialize_interleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ratio = reporter.seconds["TypeCompanion"] / KEYSTROKES / reporter.seconds["FullRedraw"];
  fmt::print("companion keystroke / full redraw: {:.3f} (target <= 1.0)\n", ratio);
  return 0;
}
