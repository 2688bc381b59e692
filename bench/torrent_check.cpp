// Checks a generated 2 GiB client against its torrent (no stamps recorded, so
// every piece is read; warm page cache) and compares the throughput with
// sha1sum over the same files, split across all cores, in the same run.
// Target: ratio >= 0.9 (our throughput over sha1sum's).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>

#include "bench/noise_file.h"
#include "bench/ratio_reporter.h"
#include "core/torrent/check.h"
#include "core/torrent/listing.h"

namespace fs = std::filesystem;
using namespace tarnwick::core;

namespace {

// Holds the temporary root, the client directory under it, the parsed listing, each generated file
// with its size, and the sum of those sizes.
struct Fixture {
  fs::path root;
  fs::path client;
  TorrentListing listing;
  std::vector<std::pair<fs::path, std::uint64_t>> files;
  std::uint64_t total = 0;
};

// Built once, on the first call from main before any benchmark runs, so generating and hashing
// about 2 GiB is never timed.
Fixture& fixture() {
  static Fixture f = [] {
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    Fixture made;
    made.root = ::mkdtemp(pattern);
    made.client = made.root / "Client";
    // A client's shape: a few large archives, some middling, many small files.
    std::vector<std::pair<std::string, std::uint64_t>> layout{{"Wow.exe", 7'700'000}};
    const std::uint64_t mib = 1 << 20;
    // Four archives of about 300 MiB and eight of about 90 MiB. The 200 small files below are
    // 60,000 + 97·i bytes each.
    for (int i = 0; i < 4; ++i) layout.emplace_back(fmt::format("Data/big-{}.MPQ", i), 300 * mib + 12345 * i);
    for (int i = 0; i < 8; ++i) layout.emplace_back(fmt::format("Data/enUS/mid-{}.MPQ", i), 90 * mib + 777 * i);
    for (int i = 0; i < 200; ++i) layout.emplace_back(fmt::format("Data/small/file-{:03}.dat", i), 60'000 + 97 * i);
    std::uint64_t sum = 0;
    for (const auto& [_, size] : layout) sum += size;
    // Tops the total up to exactly 2 GiB. The other files sum to 1920 MiB + 21,726,126 bytes, so
    // the filler is 134,217,728 − 21,726,126 = 112,491,602 bytes. If the others already reached 2
    // GiB, a 1 MiB filler would be used instead.
    layout.emplace_back("Data/filler.MPQ", (2048 * mib > sum) ? 2048 * mib - sum : mib);
    // Sorted by path, so the write order, the seeds and the torrent's file order are the same on
    // every run.
    std::sort(layout.begin(), layout.end());
    lt::file_storage storage;
    std::uint32_t seed = 1;
    for (const auto& [rel, size] : layout) {
      // Each file gets the next seed, so no two files are written with the same seed.
      write_noise(made.client / rel, size, seed++);
      // The torrent names files under "Client/". Because set_piece_hashes reads relative to root,
      // root/Client/rel resolves to the file just written.
      storage.add_file("Client/" + rel, static_cast<std::int64_t>(size));
      made.files.emplace_back(made.client / rel, size);
      made.total += size;
    }
    // 4 << 20 gives 4 MiB pieces, about 512 pieces for 2 GiB. v1_only means SHA-1 piece hashes
    // only.
    lt::create_torrent torrent(storage, 4 << 20, lt::create_torrent::v1_only);
    lt::set_piece_hashes(torrent, made.root.string());
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    // The bytes are parsed with our own reader. A failure prints the error and exits, since no
    // benchmark can run without the listing.
    auto listing = read_torrent_listing(bytes);
    if (!listing) {
      std::fprintf(stderr, "%s\n", core_error_display(listing.error()).c_str());
      std::exit(1);
    }
    made.listing = std::move(*listing);
    return made;
  }();
  return f;
}

void BM_CheckClientFiles(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(f.client / ".tarnwick.toml");  // no stamps: every piece is read
    state.ResumeTiming();
    // Shared progress and stop values. Stop stays false, so every check runs to the end.
    auto progress = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto result = check_client_files(f.client, f.listing, {}, progress, stop);
    // A failed call, an empty result, or any file reported different or missing marks the run as
    // errored, since the generated client must check as intact.
    if (!result || !*result || !(*result)->different.empty() || !(*result)->missing.empty()) {
      state.SkipWithError("the check did not find the client intact");
    }
  }
  // Each iteration counts the whole client, which gives the GiB/s figure in the report.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.total));
}

// sha1sum processes, one per core, each over a share of the files of about
// equal size.
void BM_Sha1sum(benchmark::State& state) {
  auto& f = fixture();
  // hardware_concurrency may return 0. Taking the max with 1 keeps at least one share.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::vector<fs::path>> shares(cores);
  std::vector<std::uint64_t> loads(cores, 0);
  // Greedy split, largest file first: each file goes to the share with the fewest bytes so far,
  // and min_element takes the first on ties. With two cores, the four 300 MiB archives alternate,
  // leaving about 600 MiB on each share.
  auto by_size = f.files;
  std::sort(by_size.begin(), by_size.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [path, size] : by_size) {
    const auto least = static_cast<std::size_t>(std::min_element(loads.begin(), loads.end()) - loads.begin());
    shares[least].push_back(path);
    loads[least] += size;
  }
  std::string command;
  for (const auto& share : shares) {
    // With more cores than files some shares stay empty. These are skipped, because sha1sum with
    // no file arguments would read standard input.
    if (share.empty()) continue;
    command += "sha1sum";
    for (const auto& path : share) command += fmt::format(" '{}'", path.string());
    // Each sha1sum runs in the background. The final `wait` makes std::system return only after
    // all of them have exited.
    command += " > /dev/null & ";
  }
  command += "wait";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha1sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.total));
}

// UseRealTime because the work runs in child processes or worker threads, whose CPU time does not
// show on the benchmark thread. BM_Sha1sum is registered both before and after our check.
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CheckClientFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "Generating a 2 GiB client and its torrent...\n");
  // This first fixture() call is what generates the client and its torrent.
  std::fprintf(stderr, "%.2f GiB in %zu files, %zu pieces\n", static_cast<double>(fixture().total) / (1 << 30),
               fixture().files.size(), fixture().listing.pieces.size());
  // Warm the page cache.
  (void)std::system(fmt::format("cat '{}'/Client/*.exe '{}'/Client/Data/*.MPQ '{}'/Client/Data/*/* > /dev/null",
                                fixture().root.string(), fixture().root.string(), fixture().root.string())
                        .c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // operator[] yields 0 for a missing name, and the check below then skips the ratio line.
  const double ours = reporter.seconds["BM_CheckClientFiles"];
  const double reference = reporter.seconds["BM_Sha1sum"];
  if (ours > 0 && reference > 0) {
    const double gib = static_cast<double>(fixture().total) / (1 << 30);
    // Both sides read the same bytes, so reference over ours equals our throughput over sha1sum's.
    // Ours at 2.0 s against sha1sum at 1.8 s gives 0.900.
    std::printf("check_client_files: %.2f GiB/s, sha1sum on %u cores: %.2f GiB/s, ratio %.3f (target >= 0.9)\n",
                gib / ours, std::max(1u, std::thread::hardware_concurrency()), gib / reference, reference / ours);
  }
  std::error_code ec;
  // Removes the generated tree before Shutdown. Failures go to ec instead of throwing.
  fs::remove_all(fixture().root, ec);
  benchmark::Shutdown();
  return 0;
}
