// Downloads a 200 MiB mod release body from a loopback server through a job
// stage's progress sender, whose items a consumer takes at window pace (one
// drain every 16 ms, as the event loop does), and compares the time with
// `curl -s -o /dev/null` fetching the same address in the same run.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "bench/body_server.h"
#include "bench/ratio_reporter.h"
#include "src/mods/release_downloads.h"

using namespace tarnwick;

namespace {

constexpr std::size_t body_size = 200u << 20;

BodyServer& server() {
  static BodyServer s("/release.zip", body_size, "application/zip");
  return s;
}

// The page's side: a queue the body posts into and a consumer that drains
// it once a frame.
struct WindowPace {
  std::mutex mutex;
  std::deque<ModJobStep> queue;
  std::atomic<bool> running{true};
  std::size_t taken = 0;
  std::thread consumer{[this] {
    while (running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      std::lock_guard lock(mutex);
      taken += queue.size();
      queue.clear();
    }
  }};
  ~WindowPace() {
    running = false;
    consumer.join();
  }
  ModJobSender sender() {
    return ModJobSender([this](ModJobStep step) {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(step));
    });
  }
};

void BM_Ours(benchmark::State& state) {
  ReleaseAccess access{*net::build_http_client(net::http_client_builder()), std::nullopt, std::nullopt};
  for (auto _ : state) {
    WindowPace page;
    auto body = download_release_file(server().url(), access, page.sender());
    if (!body || (*body)->size() != body_size) state.SkipWithError("short body");
    benchmark::DoNotOptimize(body);
  }
}

void BM_Curl(benchmark::State& state) {
  time_command(state, fmt::format("curl -s -o /dev/null {}", server().url()), "curl failed");
}

BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratio(reporter, "BM_Ours", "BM_Curl", "Mod release download, ours / curl", 1.2);
  return 0;
}
