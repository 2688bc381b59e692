// The patch scan of a generated client: a Data folder of 12 patch archives
// written by StormLib (each with display tables, models with skins and
// textures). Prints two ratios from one run: the cold scan (empty cache)
// against reading every file of those archives in full through our reader,
// and the warm scan (every archive cached) against the cold one.
// Our headers first: StormLib's header defines macros named like some of our
// constants.
#include "core/mpq/archive.h"
#include "core/patches/scan.h"
#include "tests/core/mpq_writers.h"

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "bench/read_every_file.h"
#include "bench/storm_patch.h"
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace patches = tarnwick::core::patches;
using bench_storm::Bytes;
using bench_storm::PatchFile;
using bench_storm::content;

constexpr int ARCHIVES = 12;
constexpr int MODELS = 80;
// Each archive holds 80 models of 24 KiB and 160 textures of 32 KiB: 7,040 KiB, about 6.9 MiB, or
// about 82.5 MiB over 12 archives.
constexpr std::size_t MODEL_BYTES = 24 << 10;
constexpr std::size_t TEXTURE_BYTES = 32 << 10;

fs::path g_client;
fs::path g_root;

std::vector<PatchFile> patch_files(int archive) {
  using tarnwick::mpq_test::DbcWriter;
  using tarnwick::mpq_test::ModelWriter;
  std::vector<PatchFile> files;
  DbcWriter models{28};
  for (int i = 0; i < MODELS; ++i) {
    // The archive number sits in the folder name, so archive 3's model 7 is
    // "Creature\P3M7\Model.m2", and no file name repeats across archives.
    const std::string base = "Creature\\P" + std::to_string(archive) + "M" + std::to_string(i) + "\\Model";
    ModelWriter w;
    w.skins = 1;
    w.sequences = {{0, 0, 0, 0}};
    for (int k = 0; k < 2; ++k) w.textures.push_back({0, base + std::to_string(k) + ".blp"});
    w.lookups = {0, 1};
    Bytes model = w.bytes();
    // For archive 3, model 7 the seed is 3007, and its textures below use 30014 and 30015.
    const Bytes body = content(MODEL_BYTES - model.size(), static_cast<std::uint32_t>(archive * 1000 + i));
    model.insert(model.end(), body.begin(), body.end());
    files.push_back({base + ".m2", std::move(model)});
    files.push_back({base + "00.skin", tarnwick::mpq_test::skin_bytes({{2, 0}})});
    for (int k = 0; k < 2; ++k) {
      files.push_back({base + std::to_string(k) + ".blp",
                       content(TEXTURE_BYTES, static_cast<std::uint32_t>(archive * 10000 + i * 2 + k))});
    }
    models.text_row(static_cast<std::uint32_t>(i + 1), 2, base + ".mdx");
  }
  files.push_back({"DBFilesClient\\CreatureModelData.dbc", models.bytes()});
  return files;
}

std::string archive_name(int i) {
  // patch-4.MPQ to patch-9.MPQ and patch-A.MPQ to patch-F.MPQ: twelve numbered slots.
  const char letter = i < 6 ? static_cast<char>('4' + i) : static_cast<char>('A' + i - 6);
  return std::string("Data/patch-") + letter + ".MPQ";
}

bool scan() {
  // Progress reports are discarded. A scan counts as good only if it returns a result with an
  // order that lists all 12 written archives.
  auto result = patches::inspect_client_patches(g_client, tarnwick::core::Locale::enUS, g_root,
                                                [](patches::InspectionProgress) {},
                                                [](const tarnwick::core::Error& e) { return tarnwick::core::core_error_display(e); });
  return result && result->order && result->order->archives.size() == ARCHIVES;
}

void BM_ReadEveryFile(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t bytes = 0;
    // Adds the bytes read from all twelve archives, and stops at the first archive that fails to
    // read.
    for (int i = 0; i < ARCHIVES; ++i) {
      const auto read = read_every_listed_file(g_client / archive_name(i));
      if (!read) {
        state.SkipWithError(read.error().c_str());
        return;
      }
      bytes += *read;
    }
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_ColdScan(benchmark::State& state) {
  for (auto _ : state) {
    // Clearing the cache is kept out of the timing, so each timed scan starts from an empty cache
    // and inspects every archive.
    state.PauseTiming();
    fs::remove_all(g_root);
    state.ResumeTiming();
    if (!scan()) {
      state.SkipWithError("the scan failed");
      return;
    }
  }
}

void BM_WarmScan(benchmark::State& state) {
  // This first scan, outside the timed loop, fills the cache, so the timed scans find every
  // archive cached whatever ran before.
  if (!scan()) {
    state.SkipWithError("the scan failed");
    return;
  }
  for (auto _ : state) {
    if (!scan()) {
      state.SkipWithError("the scan failed");
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  char pattern[] = "/tmp/tarnwick-bench-scan-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  g_client = dir / "Wow";
  g_root = dir / "cache";
  fs::create_directories(g_client / "Data");
  std::size_t total = 0;
  std::fprintf(stderr, "Writing %d patches with StormLib...\n", ARCHIVES);
  for (int i = 0; i < ARCHIVES; ++i) {
    // The same counter is passed for each archive, so it ends holding the bytes of all twelve.
    if (!bench_storm::write_archive(g_client / archive_name(i), patch_files(i), total)) {
      std::fprintf(stderr, "StormLib could not write %s\n", archive_name(i).c_str());
      fs::remove_all(dir);
      return 1;
    }
  }
  std::fprintf(stderr, "%zu MiB in %d archives\n", total >> 20, ARCHIVES);

  for (auto* b : {benchmark::RegisterBenchmark("scan/read_every_file", BM_ReadEveryFile),
                  benchmark::RegisterBenchmark("scan/cold", BM_ColdScan),
                  benchmark::RegisterBenchmark("scan/warm", BM_WarmScan)}) {
    // One scan per repetition, five repetitions, timed by wall clock.
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(dir);
  auto& s = reporter.seconds;
  // Lines are printed only when all three benchmark names reached the reporter.
  if (s.count("scan/read_every_file") && s.count("scan/cold") && s.count("scan/warm")) {
    std::printf("best of each: read every file %.0f ms, cold scan %.1f ms, warm scan %.1f ms\n",
                s["scan/read_every_file"] * 1000, s["scan/cold"] * 1000, s["scan/warm"] * 1000);
    std::printf("ratio cold scan/read every file: %.3f\n", s["scan/cold"] / s["scan/read_every_file"]);
    std::printf("ratio warm scan/cold scan: %.3f\n", s["scan/warm"] / s["scan/cold"]);
  }
  return 0;
}
