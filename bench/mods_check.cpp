// The check of a client with 50 installed mods (200 files, 2 GiB): with the
// recorded stamps, against `stat` of every listed file; and with every file
// hashed, against `sha256sum` of the same files. Both references are
// measured in the same run; the two ratios are printed.
#include "core/clients/marker.h"
#include "core/digest.h"
#include "core/mods/client_path.h"
#include "core/mods/record.h"
#include "core/mods/status.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include "bench/ratio_reporter.h"
#include "tests/core/mods_support.h"
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;
namespace mods = tarnwick::core::mods;

constexpr int MODS = 50;
constexpr int FILES_PER_MOD = 4;
// The 2 GiB is split over 50 × 4 = 200 files by integer division: 2147483648 / 200 gives 10737418
// bytes each, so the client holds 2147483600 bytes, 48 short of 2 GiB.
constexpr std::size_t FILE_BYTES = (2ull << 30) / (MODS * FILES_PER_MOD);

fs::path g_client;
std::vector<mods::Mod> g_mods;
std::vector<fs::path> g_files;

// Needs g_client set first. Every mod gets four random files, their SHA-256 digests in its one
// release and their stat stamps in the installed record; false if a stat or the record fails.
bool make_client() {
  std::mt19937_64 rng(11);
  std::string bytes(FILE_BYTES, '\0');
  for (int m = 0; m < MODS; ++m) {
    mods::Mod mod = mods::make_mod(fmt::format("mod-{}", m), fmt::format("Mod {}", m));
    mods::Release release = mods::make_release("1", fmt::format("https://example.org/{}.zip", m));
    tarnwick::core::StampMap stamps;
    for (int f = 0; f < FILES_PER_MOD; ++f) {
      // Whole 8-byte words only: with 10737418 bytes the last two are never written and stay zero
      // in every file.
      for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = rng();
        std::memcpy(bytes.data() + i, &word, 8);
      }
      const std::string path = fmt::format("Data/mod{}/file{}.MPQ", m, f);
      const fs::path file = g_client / path;
      fs::create_directories(file.parent_path());
      // The temporary stream is closed at the end of this statement, so the bytes are on disk
      // before the stat below takes the stamp.
      std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      release.files.push_back({path, tarnwick::core::sha256_hex(bytes)});
      g_files.push_back(file);
      struct stat st {};
      if (::stat(file.c_str(), &st) != 0) return false;
      stamps.emplace(path, *mods::file_stamp(st));
    }
    mod.releases = {release};
    if (!mods::record_installed_mod(g_client, mod.id, release, true, std::nullopt, std::move(stamps))) return false;
    g_mods.push_back(std::move(mod));
  }
  return true;
}

// One iteration checks all 50 mods; a mod counts as intact only when the check succeeds, returns a
// status and reports no problems, and any other outcome ends the benchmark with an error.
void check_all(benchmark::State& state, bool hash_all) {
  for (auto _ : state) {
    std::size_t intact = 0;
    for (const auto& mod : g_mods) {
      mods::CheckOptions options;
      options.hash_all = hash_all;
      auto status = mods::check_mod(g_client, mod, {}, options);
      if (status && *status && (*status)->problems.empty()) ++intact;
    }
    if (intact != g_mods.size()) {
      state.SkipWithError("a mod did not check out");
      return;
    }
  }
}

void BM_CheckWithStamps(benchmark::State& state) { check_all(state, false); }
void BM_CheckHashingAll(benchmark::State& state) { check_all(state, true); }

// The reference for stamps: one stat per listed file, with the sizes summed so the calls are not
// optimised away.
void BM_StatEveryFile(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (const auto& file : g_files) {
      struct stat st {};
      if (::stat(file.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    }
    benchmark::DoNotOptimize(total);
  }
}

// The reference for hashing: paths are relative to the client folder, and -print0 with -0 keeps
// names with spaces whole.
void BM_Sha256sum(benchmark::State& state) {
  const std::string command = "cd '" + g_client.string() + "' && find Data -type f -print0 | xargs -0 sha256sum > /dev/null";
  time_command(state, command, "sha256sum failed");
}

}  // namespace

int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  char pattern[] = "/tmp/tarnwick-bench-check-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  g_client = dir / "Wow";
  std::fprintf(stderr, "Writing 50 mods of 2 GiB in all...\n");
  if (!make_client()) {
    std::fprintf(stderr, "could not make the client\n");
    fs::remove_all(dir);
    return 1;
  }
  // Registered only after the client exists; each runs one iteration per repetition, three
  // repetitions, on wall-clock time.
  for (auto* b : {benchmark::RegisterBenchmark("check/stamps", BM_CheckWithStamps),
                  benchmark::RegisterBenchmark("check/stat", BM_StatEveryFile),
                  benchmark::RegisterBenchmark("check/hash_all", BM_CheckHashingAll),
                  benchmark::RegisterBenchmark("check/sha256sum", BM_Sha256sum)}) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The files go before the ratios are printed, since only the reporter's times are needed from
  // here on.
  fs::remove_all(dir);
  auto& s = reporter.seconds;
  // A benchmark left out by a filter has no entry, and indexing the map would insert a zero and
  // divide by it, so all four must be present.
  if (s.count("check/stamps") && s.count("check/stat") && s.count("check/hash_all") && s.count("check/sha256sum")) {
    std::printf("best of each: stamps %.1f ms, stat %.2f ms, hashing all %.0f ms, sha256sum %.0f ms\n",
                s["check/stamps"] * 1000, s["check/stat"] * 1000, s["check/hash_all"] * 1000,
                s["check/sha256sum"] * 1000);
    std::printf("ratio check with stamps/stat of every file: %.1f\n", s["check/stamps"] / s["check/stat"]);
    std::printf("ratio check hashing all/sha256sum: %.3f\n", s["check/hash_all"] / s["check/sha256sum"]);
  }
  return 0;
}
