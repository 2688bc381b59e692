// Repairs a generated client (2 GiB by default, TARNWICK_BENCH_BYTES to
// change) through the download handler on the real runtime: three files that
// together hold about 5 % of its bytes get one byte flipped each, a Check job
// finds them Damaged, and the time from Repair to the repaired notice (pieces
// fetched from a libtorrent seeder on 127.0.0.1, files put in place) is
// compared with a full re-check of the same client without stamps, in the
// same run. Target: ratio <= 0.5 (repair over re-check), both sides starting
// with the client's files out of the page cache, as a player's re-check of a
// client finds them; the same ratio with every file in memory is printed
// beside it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <libtorrent/session.hpp>
#include <libtorrent/torrent_status.hpp>

#include "bench/noise_file.h"
#include "bench/ratio_reporter.h"
#include "core/torrent/check.h"
#include "core/torrent/listing.h"
#include "src/app/jobs.h"
#include "src/download/handler.h"
#include "tests/app/app_harness.h"
#include "tests/core/torrent_fixture.h"
#include "tests/net/torrent_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace app_tests;

namespace {

std::uint64_t bench_bytes() {
  const char* text = std::getenv("TARNWICK_BENCH_BYTES");
  if (text != nullptr && *text != '\0') return std::strtoull(text, nullptr, 10);
  return std::uint64_t{2} << 30;
}

constexpr std::uint32_t PARTS = 60;  // three of them are about 5 % of the client
const std::vector<std::uint32_t> DAMAGED = {7, 29, 51};

std::string part_name(std::uint32_t i) { return fmt::format("Data/part-{:02}.MPQ", i); }

// Flips one byte in place, in the middle of the file.
void flip_byte(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR);
  if (fd < 0) return;
  const auto at = static_cast<off_t>(fs::file_size(file) / 2);
  char byte = 0;
  if (::pread(fd, &byte, 1, at) == 1) {
    byte = static_cast<char>(byte ^ 0x5A);
    (void)::pwrite(fd, &byte, 1, at);
  }
  ::close(fd);
}

// The seeded client at <root>/Client, its torrent served over loopback HTTP,
// and the copy the handler repairs at <harness>/Games/Client.
struct Fixture {
  fs::path root;
  std::string torrent;
  std::shared_ptr<const tarnwick::core::TorrentListing> listing;
  std::uint64_t total = 0;
  std::unique_ptr<lt::session> seeder;
  httplib::Server server;
  std::thread serving;
  int port = 0;
  std::unique_ptr<Harness> h;
  fs::path client;

  ~Fixture() {
    if (h) h->app.download.engine.reset();
    h.reset();
    seeder.reset();
    server.stop();
    if (serving.joinable()) serving.join();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  static bool made = false;
  if (made) return f;
  made = true;
  char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
  f.root = ::mkdtemp(pattern);
  const fs::path seeded = f.root / "Client";
  auto files = tarnwick::core::testing::make_fixture_client(seeded);
  std::uint64_t sum = 0;
  for (const auto& rel : files) sum += fs::file_size(seeded / rel);
  const std::uint64_t wanted = bench_bytes();
  const std::uint64_t rest = wanted > sum ? wanted - sum : 0;
  for (std::uint32_t i = 0; i < PARTS; ++i) write_noise(seeded / part_name(i), rest / PARTS, 200 + i);
  const int piece = rest >= (512u << 20) ? (4 << 20) : (256 << 10);
  f.torrent = tarnwick::core::testing::make_torrent(seeded, {.piece_length = piece});
  auto listing = tarnwick::core::read_torrent_listing(f.torrent);
  if (!listing) {
    std::fprintf(stderr, "%s\n", tarnwick::core::core_error_display(listing.error()).c_str());
    std::exit(1);
  }
  f.listing = std::make_shared<const tarnwick::core::TorrentListing>(std::move(*listing));
  f.total = tarnwick::core::listing_total_length(*f.listing);

  f.seeder = std::make_unique<lt::session>(lt::session_params(tests::loopback_pack()));
  // A large client may take the seeder longer than the tests' wait to check.
  const auto handle = tests::seed(*f.seeder, f.torrent, f.root);
  while (!handle.status().is_seeding) std::this_thread::sleep_for(20ms);

  f.server.Get("/client.torrent", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(f.torrent, "application/x-bittorrent");
  });
  f.port = f.server.bind_to_any_port("127.0.0.1");
  f.serving = std::thread([&] { f.server.listen_after_bind(); });

  // The player's copy, tied to its torrent as a download or an adoption leaves it.
  f.h = std::make_unique<Harness>();
  auto& app = f.h->app;
  f.client = f.h->dir.path / "Games" / "Client";
  fs::create_directories(f.client.parent_path());
  fs::copy(seeded, f.client, fs::copy_options::recursive);
  const std::string url = fmt::format("http://127.0.0.1:{}/client.torrent", f.port);
  app.config.installations.push_back(f.client);
  app.config.torrents[f.client] = tarnwick::core::ClientTorrent{"Client", f.listing->info_hash, url, f.client, {}, false};
  app.web_client = tarnwick::net::build_http_client(tarnwick::net::http_client_builder()).value();
  app.download.peers = {{"127.0.0.1", f.seeder->listen_port()}};
  app.download.kept_folder = f.h->dir.path / "kept";
  return f;
}

// Feeds back the handler's messages, with ticks every 20 ms in place of the
// application's download timer (so the timer's own period is not measured),
// until `done` holds or the limit passes.
bool drive(Harness& h, const std::function<bool()>& done, std::chrono::seconds limit = 600s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  auto next_tick = std::chrono::steady_clock::now();
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now > end) return false;
    for (auto& m : h.collect(1, 5ms)) h.send(std::move(m));
    if (done()) return true;
    if (now >= next_tick && h.app.download.download &&
        tarnwick::phase_in(h.app.download.download->phase, tarnwick::ACTIVE_PHASES)) {
      h.send(msg::Download{tarnwick::download_msg::Tick{}});
      next_tick = now + 20ms;
    }
  }
  return true;
}

// Calls `each` with an open descriptor of every file under `folder`.
void each_file(const fs::path& folder, const std::function<void(int)>& each) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    each(fd);
    ::close(fd);
  }
}

// Drops every file under `folder` from the page cache (written out first),
// so the next read comes from the disk, as it does for a client that was not
// read lately.
void evict(const fs::path& folder) {
  ::sync();
  each_file(folder, [](int fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); });
}

// Reads every file under `folder` into the page cache.
void warm(const fs::path& folder) {
  std::vector<char> buffer(1 << 20);
  each_file(folder, [&](int fd) {
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
  });
}

// Puts a copy of the client in or out of the page cache.
void prepare(const fs::path& folder, bool cold) {
  if (cold) evict(folder);
  else warm(folder);
}

void repair(benchmark::State& state, bool cold) {
  auto& f = fixture();
  auto& h = *f.h;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto i : DAMAGED) flip_byte(f.client / part_name(i));
    // The player's copy as a run finds it; the seeder stands for the
    // swarm, whose disks are not the launcher's to measure.
    prepare(f.client, cold);
    warm(f.root / "Client");
    h.run(lift<msg::Download, Message>(tarnwick::start_download_job(
        h.app.download, tarnwick::download_job::Check{f.client, {}}, h.app.config, h.app.web_client)));
    const bool damaged = drive(h, [&] {
      return h.app.download.download && std::holds_alternative<tarnwick::phase::Damaged>(h.app.download.download->phase);
    });
    if (!damaged) {
      state.SkipWithError("the check did not find the client damaged");
      break;
    }
    h.app.notice.reset();
    state.ResumeTiming();
    h.send(msg::Download{tarnwick::download_msg::Repair{}});
    const bool repaired = drive(h, [&] { return !h.app.download.download; });
    state.PauseTiming();
    if (!repaired || h.app.notice != "Repaired Client: 3 files downloaded.") {
      state.SkipWithError(fmt::format("the repair did not finish: {}", h.app.notice.value_or(h.app.download.download ? "still running" : "no notice")).c_str());
      break;
    }
    state.ResumeTiming();
  }
}

// The whole seeded client, every piece read: the marker with its stamps is
// removed before each run.
void recheck(benchmark::State& state, bool cold) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(f.root / "Client" / ".tarnwick.toml");
    prepare(f.root / "Client", cold);
    state.ResumeTiming();
    auto progress = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto result = tarnwick::core::check_client_files(f.root / "Client", *f.listing, {}, progress, stop);
    if (!result || !*result || !(*result)->different.empty() || !(*result)->missing.empty()) {
      if (!result) std::fprintf(stderr, "%s\n", tarnwick::core::core_error_display(result.error()).c_str());
      else if (*result) std::fprintf(stderr, "%zu different %zu missing\n", (*result)->different.size(), (*result)->missing.size());
      state.SkipWithError("the re-check did not find the client intact");
    }
  }
}
void BM_Recheck(benchmark::State& state) { recheck(state, true); }
void BM_RecheckWarm(benchmark::State& state) { recheck(state, false); }

void BM_Repair(benchmark::State& state) { repair(state, true); }
void BM_RepairWarm(benchmark::State& state) { repair(state, false); }

BENCHMARK(BM_Recheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Repair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RecheckWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_RepairWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // Our engine stays on 127.0.0.1 with no discovery; the seeder is given to
  // the handler directly, as the tests do.
  ::setenv("TARNWICK_TORRENT_LOCAL", "1", 1);
  initialize_interleaved(argc, argv);
  std::fprintf(stderr, "Generating the client and its torrent...\n");
  fixture();
  std::fprintf(stderr, "%.2f GiB in %zu files, %zu pieces\n", static_cast<double>(fixture().total) / (1 << 30),
               fixture().listing->files.size(), fixture().listing->pieces.size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string what = fmt::format("Repair of 3 damaged pieces in a client of {} bytes, Repair to notice / full re-check",
                                       fixture().total);
  print_ratio(reporter, "BM_Repair", "BM_Recheck", what + ", the client read from the disk", 0.5);
  const double repair = reporter.seconds["BM_RepairWarm"];
  const double recheck = reporter.seconds["BM_RecheckWarm"];
  if (repair > 0 && recheck > 0) {
    fmt::print("{}, the client already in memory (for comparison): {:.2f}\n", what, repair / recheck);
  }
  benchmark::Shutdown();
  return 0;
}
