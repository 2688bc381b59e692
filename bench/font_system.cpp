// Start time of the shared font system: cold (the installed fonts are
// scanned and the face cache written) against warm (the faces come from the
// face cache), printed as a ratio. Target: warm <= 0.10 x cold.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "lumenplate/text.h"
#include "quillery/font/fontconfig.h"

namespace {

namespace fs = std::filesystem;

fs::path g_cache;

lumenplate::FontSystemSetup setup() {
  lumenplate::FontSystemSetup s;
  s.cache_path = g_cache;
  s.locale = "en-US";
  return s;
}

void Cold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(g_cache);
    state.ResumeTiming();
    auto record = lumenplate::create_font_system(setup());
    benchmark::DoNotOptimize(record.font_system.db().len());
  }
}

void Warm(benchmark::State& state) {
  lumenplate::create_font_system(setup());  // make sure the cache is there
  for (auto _ : state) {
    auto record = lumenplate::create_font_system(setup());
    benchmark::DoNotOptimize(record.font_system.db().len());
  }
}

BENCHMARK(Cold)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Warm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the mean time of each benchmark next to the usual console output.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/tarnwick-font-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  g_cache = fs::path(tmpl) / "fonts.cache";

  // fontconfig's configuration is loaded once per process, by whichever start
  // comes first; it is timed on its own and added to both sides below.
  const auto fc_started = std::chrono::steady_clock::now();
  quillery::fontconfig::generic_family_candidates("sans-serif");
  const double fc_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fc_started).count();

  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto cold = reporter.times.find("Cold/min_time:2.000");
  const auto warm = reporter.times.find("Warm/min_time:2.000");
  if (cold != reporter.times.end() && warm != reporter.times.end() && cold->second > 0) {
    const double ratio = warm->second / cold->second;
    const double first_ratio = (warm->second + fc_ms) / (cold->second + fc_ms);
    fmt::print("\nfont system start: cold {:.1f} ms, warm {:.1f} ms, warm/cold = {:.3f} (target <= 0.10) {}\n",
               cold->second, warm->second, ratio, ratio <= 0.10 ? "OK" : "MISSED");
    fmt::print("with fontconfig's one-time configuration load ({:.1f} ms) on both sides: {:.3f} {}\n", fc_ms,
               first_ratio, first_ratio <= 0.10 ? "OK" : "MISSED");
  }
  fs::remove_all(tmpl);
  return 0;
}
