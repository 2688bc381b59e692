// Downloads a 200 MiB body from a loopback server into memory through the
// HTTP layer and compares the time with `curl -s -o /dev/null` fetching the
// same address in the same run. Target: ratio <= 1.2.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/body_server.h"
#include "bench/ratio_reporter.h"
#include "platform/byte_buffer.h"
#include "src/net/http.h"

using namespace tarnwick::net;

namespace {

constexpr std::size_t body_size = 200u << 20;

BodyServer& server() {
  static BodyServer s("/body", body_size, "application/octet-stream");
  return s;
}

void BM_Ours(benchmark::State& state) {
  auto client = *build_http_client(http_client_builder());
  for (auto _ : state) {
    auto response = http_get(client, {.url = server().url()});
    platform::ByteBuffer buffer;
    if (const auto n = response->content_length()) buffer.reserve(*n);
    while (auto chunk = response->next_chunk()) {
      if (!*chunk) break;
      buffer.append((*chunk)->data(), (*chunk)->size());
    }
    if (buffer.size() != body_size) state.SkipWithError("short body");
    benchmark::DoNotOptimize(buffer.data());
  }
}

void BM_Curl(benchmark::State& state) {
  const auto command = fmt::format("curl -s -o /dev/null {}", server().url());
  time_command(state, command, "curl failed");
}

BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratio(reporter, "BM_Ours", "BM_Curl", "HTTP download, ours / curl", 1.2);
  return 0;
}
