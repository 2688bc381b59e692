// One keystroke in the middle of a 10,000-line buffer with a 40-line view,
// against shaping and laying out the whole buffer, printed as a ratio.
// Target: the keystroke (typing a letter, then the shaping pass that keeps
// the cursor in view) reshapes one line and costs at most 0.01 x the whole.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quillery/buffer.h"
#include "quillery/edit/action.h"
#include "quillery/edit/editor.h"
#include "quillery/font/system.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 10'000;
constexpr float kLineHeight = 20.0F;
constexpr float kViewLines = 40.0F;

std::unique_ptr<quillery::FontSystem> g_fonts;
std::string g_text;

void make_fonts() {
  quillery::Database db;
  db.load_font_file(fs::path(TARNWICK_SOURCE_DIR) / "assets" / "fonts" / "FiraSans-Regular.ttf");
  quillery::FontSystem::Options options;
  options.locale = "en-US";
  g_fonts = std::make_unique<quillery::FontSystem>(std::move(db), options);
  g_fonts->db_mut().set_generic_family(quillery::FamilyKind::SansSerif, "Fira Sans");
  for (int i = 0; i < kLines; ++i) {
    g_text += fmt::format("Line {} of the buffer: the quick brown fox jumps over the lazy dog.\n", i);
  }
}

quillery::Buffer make_buffer(std::optional<float> height) {
  quillery::Buffer b = quillery::new_buffer(*g_fonts, {14.0F, kLineHeight});
  b.set_size(800.0F, height);
  b.set_buffer_text(g_text, quillery::Attrs{}, quillery::Shaping::Advanced);
  return b;
}

// Shaping and laying out every line: a buffer without a height lays out the
// whole text in one pass.
void WholeBuffer(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    quillery::Buffer b = make_buffer(std::nullopt);
    state.ResumeTiming();
    b.shape_until_scroll(*g_fonts);
    benchmark::DoNotOptimize(b.lines().back().layout_opt.is_used());
  }
}

std::size_t g_reshaped = 0;

void Keystroke(benchmark::State& state) {
  quillery::Editor editor(make_buffer(kViewLines * kLineHeight));
  const quillery::Cursor middle(kLines / 2, 10);
  editor.with_buffer_mut([&](quillery::Buffer& b) { b.shape_until_cursor(*g_fonts, middle); });
  editor.set_cursor(middle);
  bool type = true;
  for (auto _ : state) {
    // Type a letter, then take it back, so the buffer stays the same size.
    const quillery::Action action =
        type ? quillery::Action{quillery::action::Insert{U'x'}} : quillery::Action{quillery::action::Backspace{}};
    type = !type;
    state.PauseTiming();
    std::vector<bool> shaped;
    for (const auto& line : editor.buffer().lines()) shaped.push_back(line.shape_opt.is_used());
    state.ResumeTiming();
    quillery::perform_editor_action(editor, *g_fonts, action);
    state.PauseTiming();
    // The lines that were shaped before and must be shaped again.
    std::size_t stale = 0;
    const auto& lines = editor.buffer().lines();
    for (std::size_t i = 0; i < lines.size() && i < shaped.size(); ++i) stale += shaped[i] && !lines[i].shape_opt.is_used();
    g_reshaped = std::max(g_reshaped, stale);
    state.ResumeTiming();
    editor.with_buffer_mut([&](quillery::Buffer& b) { b.shape_until_cursor(*g_fonts, editor.cursor()); });
  }
}

BENCHMARK(WholeBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Keystroke)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Keeps the mean time of each benchmark next to the usual console output.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime() * unit_ms(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  static double unit_ms(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kMillisecond: return 1.0;
      default: return 1e3;
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  make_fonts();
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto whole = reporter.times.find("WholeBuffer/min_time:2.000");
  const auto key = reporter.times.find("Keystroke/min_time:2.000");
  if (whole == reporter.times.end() || key == reporter.times.end()) return 0;  // filtered out
  const double ratio = key->second / whole->second;
  fmt::print("\nlines reshaped by one keystroke: {} (target 1)\n", g_reshaped);
  fmt::print("keystroke {:.4f} ms / whole buffer {:.1f} ms = {:.5f} (target <= 0.01): {}\n", key->second,
             whole->second, ratio, ratio <= 0.01 && g_reshaped == 1 ? "met" : "NOT met");
  return 0;
}
