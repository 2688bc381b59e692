// Downloads a generated client (2 GiB by default, TARNWICK_BENCH_BYTES to
// change) through our BitTorrent engine from a libtorrent seeder on 127.0.0.1
// found through a loopback HTTP tracker, and compares the time with aria2c
// downloading the same torrent from the same seeder in the same run.
// Target: ratio <= 1.25 (our time over aria2c's).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "bench/noise_file.h"
#include "bench/ratio_reporter.h"
#include "core/torrent/listing.h"
#include "src/download/progress.h"
#include "src/torrent/engine.h"
#include "src/torrent/library.h"
#include "src/torrent/session_task.h"
#include "tests/core/torrent_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The value is parsed as decimal. strtoull gives 0 for text that is not a number. Without the
// variable the default is 2 << 30 = 2,147,483,648 bytes.
std::uint64_t bench_bytes() {
  const char* text = std::getenv("TARNWICK_BENCH_BYTES");
  if (text != nullptr && *text != '\0') return std::strtoull(text, nullptr, 10);
  return std::uint64_t{2} << 30;
}

// Answers every announce with the seeder alone, as a compact peer list.
struct Tracker {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::uint16_t seeder_port = 0;
  Tracker() {
    // The route pattern matches /announce with any query or suffix. The reply is a bencoded
    // dictionary with a 60-second interval and a 6-byte compact peer: four IPv4 bytes, then the
    // port high byte first. Port 6881 = 0x1AE1 gives bytes 0x1A, 0xE1. The initializer-list
    // construction keeps the embedded zero bytes, so the length matches the "6:" prefix.
    server.Get(R"(/announce.*)", [this](const httplib::Request&, httplib::Response& res) {
      std::string peer = {'\x7f', '\0', '\0', '\x01', static_cast<char>(seeder_port >> 8),
                          static_cast<char>(seeder_port & 0xFF)};
      res.set_content("d8:intervali60e5:peers6:" + peer + "e", "text/plain");
    });
    port = server.bind_to_any_port("127.0.0.1");
    // seeder_port is read at request time through this, so the value set after seeding is what
    // announces receive.
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  // stop() must come before join(), because listen_after_bind blocks until the server is stopped.
  ~Tracker() {
    server.stop();
    thread.join();
  }
};

// Keeps the torrent both in memory (for our engine) and on disk (for aria2c). It also keeps the
// file count used to select every file, and owns the tracker and seeder sessions for the whole
// run.
struct Fixture {
  fs::path root;
  std::string torrent;
  fs::path torrent_file;
  std::size_t file_count = 0;
  std::uint64_t total = 0;
  std::unique_ptr<Tracker> tracker;
  std::unique_ptr<lt::session> seeder;
};

Fixture& fixture() {
  static Fixture f = [] {
    Fixture made;
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    made.root = ::mkdtemp(pattern);
    const fs::path client = made.root / "Client";
    // The returned relative paths are used only to sum the sizes of the fixture files.
    auto files = tarnwick::core::testing::make_fixture_client(client);
    std::uint64_t sum = 0;
    for (const auto& rel : files) sum += fs::file_size(client / rel);
    const std::uint64_t wanted = bench_bytes();
    // The rest in a few large archives, as a real client holds.
    const std::uint64_t rest = wanted > sum ? wanted - sum : 0;
    // Whatever remains up to the wanted size is split into four archives of rest / 4 bytes. The
    // division drops up to 3 bytes, and when the fixture files already reach the wanted size the
    // archives are 0 bytes.
    for (std::uint32_t i = 0; i < 4; ++i) write_noise(client / fmt::format("Data/big-{}.MPQ", i), rest / 4, 100 + i);

    // Started before the torrent is built, because its port goes into the announce URL below.
    made.tracker = std::make_unique<Tracker>();
    lt::file_storage storage;
    std::vector<std::pair<std::string, std::int64_t>> listed;
    // The directory is listed again so that the big archives and every fixture file appear. It is
    // sorted so the torrent's file order is fixed.
    for (const auto& e : fs::recursive_directory_iterator(client)) {
      if (e.is_regular_file()) {
        listed.emplace_back(fs::relative(e.path(), client).generic_string(), static_cast<std::int64_t>(e.file_size()));
      }
    }
    std::sort(listed.begin(), listed.end());
    for (const auto& [rel, size] : listed) {
      storage.add_file("Client/" + rel, size);
      made.total += static_cast<std::uint64_t>(size);
    }
    made.file_count = listed.size();
    // 4 MiB pieces when the total is at least 512 MiB, otherwise 256 KiB. The default 2 GiB gives
    // 512 pieces; 100 MiB gives 400.
    const int piece = made.total >= (512u << 20) ? (4 << 20) : (256 << 10);
    lt::create_torrent torrent(storage, piece, lt::create_torrent::v1_only);
    torrent.add_tracker(fmt::format("http://127.0.0.1:{}/announce", made.tracker->port));
    // The names start with "Client/", so hashing reads from root.
    lt::set_piece_hashes(torrent, made.root.string());
    lt::bencode(std::back_inserter(made.torrent), torrent.generate());
    made.torrent_file = made.root / "bench.torrent";
    std::ofstream(made.torrent_file, std::ios::binary).write(made.torrent.data(),
                                                             static_cast<std::streamsize>(made.torrent.size()));

    made.seeder = std::make_unique<lt::session>(lt::session_params(tarnwick::session_settings({.share = true, .local = true})));
    lt::add_torrent_params atp;
    atp.ti = std::make_shared<lt::torrent_info>(
        lt::span<const char>(made.torrent.data(), static_cast<long>(made.torrent.size())), lt::from_span);
    atp.save_path = made.root.string();
    // Clearing both flags starts the torrent at once instead of leaving it paused or queued by the
    // session.
    atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    auto handle = made.seeder->add_torrent(std::move(atp));
    while (!handle.status().is_seeding) std::this_thread::sleep_for(20ms);
    made.tracker->seeder_port = made.seeder->listen_port();
    return made;
  }();
  return f;
}

// The counter makes each name unique per side (ours-1, ours-2, …). Any leftover directory is
// removed before the directory is created.
fs::path fresh_target(const char* side) {
  static int count = 0;
  const auto path = fixture().root / fmt::format("{}-{}", side, ++count);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

void BM_Ours(benchmark::State& state) {
  auto& f = fixture();
  // Empty on the first iteration. After each start it holds the returned engine, and the next call
  // receives that engine.
  static std::optional<tarnwick::TorrentEngine> engine;
  const std::vector<std::uint8_t> bytes(f.torrent.begin(), f.torrent.end());
  // Indices 0 through file_count − 1 select every file of the torrent.
  std::vector<std::size_t> all(f.file_count);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (auto _ : state) {
    state.PauseTiming();
    const auto staging = fresh_target("ours");
    state.ResumeTiming();
    auto started = tarnwick::run_session_task({engine, bytes, staging, all, tarnwick::peers_from_environment()});
    if (!started) {
      state.SkipWithError(started.error().c_str());
      break;
    }
    engine = started->first;
    const auto progress = started->second.progress;
    while (!tarnwick::snapshot_download_progress(*progress).finished) std::this_thread::sleep_for(2ms);
    // Removing the torrent and the downloaded files is left out of the timing. The removal's
    // result is ignored.
    state.PauseTiming();
    (void)tarnwick::remove_torrent_bounded(*engine, started->second);
    fs::remove_all(staging);
    state.ResumeTiming();
  }
}

void BM_Aria2c(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    const auto target = fresh_target("aria2c");
    // Binds aria2c to loopback and turns off DHT, local discovery and peer exchange, so its only
    // peer is the one the tracker hands out. Seed time 0 makes it exit once the download is
    // complete, and falloc preallocates the files.
    const auto command = fmt::format(
        "aria2c -q --interface=127.0.0.1 --disable-ipv6=true --enable-dht=false --enable-dht6=false "
        "--bt-enable-lpd=false --enable-peer-exchange=false --seed-time=0 --file-allocation=falloc "
        "-d '{}' '{}'",
        target.string(), f.torrent_file.string());
    state.ResumeTiming();
    // std::system blocks until aria2c exits, so the timed span covers the whole download.
    if (std::system(command.c_str()) != 0) state.SkipWithError("aria2c failed");
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
}

// One iteration and three repetitions per side: three complete downloads each, aria2c's registered
// first.
BENCHMARK(BM_Aria2c)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // Our sessions stay on 127.0.0.1 with no discovery; the seeder is also
  // given to them directly, as the tests do.
  ::setenv("TARNWICK_TORRENT_LOCAL", "1", 1);
  initialize_interleaved(argc, argv);
  // Builds the fixture before any benchmark, which keeps generation, hashing and seeding out of
  // the timings and makes the seeder's port known for TARNWICK_PEERS.
  fixture();
  ::setenv("TARNWICK_PEERS", fmt::format("127.0.0.1:{}", fixture().seeder->listen_port()).c_str(), 1);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto label = fmt::format("Torrent download of {} bytes, ours / aria2c", fixture().total);
  print_ratio(reporter, "BM_Ours", "BM_Aria2c", label, 1.25);
  std::error_code ec;
  // Removes the whole generated tree, including the torrent file and the seeded client.
  fs::remove_all(fixture().root, ec);
  return 0;
}
