// The patch facts of a realistic patch written by StormLib (about 200 MiB: a
// list file, six display tables of thousands of rows, 1,000 models with their
// skins and 3,000 textures). Prints two ratios from one run: inspecting the
// archive against reading every file in full through our reader, and taking
// the facts from the cache against inspecting.
// Our headers first: StormLib's header defines macros named like some of our
// constants.
#include "core/mpq/archive.h"
#include "core/mpq/file.h"
#include "core/mpq/data_folder.h"
#include "core/mpq/facts_json.h"
#include "core/mpq/inspect.h"
#include "core/patches/cache.h"
#include "tests/core/mpq_writers.h"

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "bench/read_every_file.h"
#include "bench/storm_patch.h"
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace mpq = tarnwick::core::mpq;
namespace cache = tarnwick::core::patches;
using bench_storm::Bytes;
using bench_storm::PatchFile;
using bench_storm::content;

// The payload per model is one 40 KiB model and three 52 KiB textures, so 1,000 models give 1,000
// × (40 + 3 × 52) KiB = 196,000 KiB, about 191 MiB; the skins and six tables bring the archive to
// about 200 MiB.
constexpr int MODELS = 1000;
constexpr int TEXTURES_PER_MODEL = 3;
constexpr std::size_t MODEL_BYTES = 40 << 10;
constexpr std::size_t TEXTURE_BYTES = 52 << 10;

fs::path g_client;
fs::path g_root;
// Serves both as the archive's path under the client folder and as the key its cached facts are
// filed under.
const std::string ARCHIVE_KEY = "Data/patch-4.MPQ";

// For i = 5 this gives "Creature\Bench5\Bench5.m2"; each model sits in its own folder, so no two
// model names collide.
std::string model_name(int i) { return "Creature\\Bench" + std::to_string(i) + "\\Bench" + std::to_string(i) + ".m2"; }
std::string texture_name(int i, int k) {
  return "Creature\\Bench" + std::to_string(i) + "\\Skin" + std::to_string(k) + ".blp";
}

std::vector<PatchFile> patch_files() {
  using tarnwick::mpq_test::DbcWriter;
  using tarnwick::mpq_test::ModelWriter;
  std::vector<PatchFile> files;
  // The rows pushed by hand below have as many fields as the number their writer was built with:
  // 16 for displays and 25 for items.
  DbcWriter models{28}, displays{16}, extras{21}, items{25}, objects{19}, effects{7};
  for (int i = 0; i < MODELS; ++i) {
    ModelWriter w;
    w.skins = 1;
    // Twelve sequences, numbered 0 to 11; those whose number divides by three (0, 3, 6, 9) get 0
    // in the third field and the others 0x20.
    for (std::uint16_t s = 0; s < 12; ++s) w.sequences.push_back({s, 0, s % 3 == 0 ? 0u : 0x20u, 0});
    for (int k = 0; k < TEXTURES_PER_MODEL; ++k) w.textures.push_back({0, texture_name(i, k)});
    w.lookups = {0, 1, 2};
    Bytes model = w.bytes();
    // Pads the written model up to exactly MODEL_BYTES. The header from w.bytes() must stay under
    // 40 KiB for this unsigned subtraction to be meaningful.
    const Bytes body = content(MODEL_BYTES - model.size(), static_cast<std::uint32_t>(i));
    model.insert(model.end(), body.begin(), body.end());
    const std::string name = model_name(i);
    files.push_back({name, std::move(model)});
    // Drops ".m2" and appends "00.skin", so model 5's skin is "Creature\Bench5\Bench500.skin".
    files.push_back({name.substr(0, name.size() - 3) + "00.skin", tarnwick::mpq_test::skin_bytes({{2, 0}, {1, 2}})});
    for (int k = 0; k < TEXTURES_PER_MODEL; ++k) {
      // Seeds run from 1000 up to 3999, clear of the model seeds 0 to 999, so every texture has
      // its own content; for example i = 2, k = 1 gives seed 1007.
      files.push_back({texture_name(i, k), content(TEXTURE_BYTES, static_cast<std::uint32_t>(1000 + i * 3 + k))});
    }
    // The tables name the model by its stem with ".mdx", while the archive holds the ".m2" file.
    const std::string mdx = name.substr(0, name.size() - 3) + ".mdx";
    models.text_row(static_cast<std::uint32_t>(i + 1), 2, mdx);
    for (int d = 0; d < 3; ++d) {
      std::vector<std::uint32_t> row(16, 0);
      // Three display rows per model get ids i × 3 + d + 1, which is 1 to 3,000 with no gaps;
      // field 1 holds the model row id i + 1 written just above.
      row[0] = static_cast<std::uint32_t>(i * 3 + d + 1);
      row[1] = static_cast<std::uint32_t>(i + 1);
      for (int k = 0; k < 3; ++k) row[6 + k] = displays.text("Skin" + std::to_string(k));
      displays.rows.push_back(row);
    }
    for (int e = 0; e < 2; ++e) {
      // Extra and item rows run two per model, with ids i × 2 + e + 1 (1 to 2,000); the item row
      // sets field 15 for e = 0 and field 16 for e = 1.
      extras.text_row(static_cast<std::uint32_t>(i * 2 + e + 1), 20, "Baked" + std::to_string(i * 2 + e) + ".blp");
      std::vector<std::uint32_t> row(25, 0);
      row[0] = static_cast<std::uint32_t>(i * 2 + e + 1);
      row[1] = items.text("Helm_" + std::to_string(i) + ".mdx");
      row[3] = items.text("HelmTex_" + std::to_string(i));
      row[5] = items.text("INV_Helm_" + std::to_string(i));
      row[15 + e] = items.text("Arm_" + std::to_string(i));
      items.rows.push_back(row);
    }
    objects.text_row(static_cast<std::uint32_t>(i + 1), 1, mdx);
    effects.text_row(static_cast<std::uint32_t>(i + 1), 2, mdx);
  }
  // The six tables are added only after the loop has filled every row.
  files.push_back({"DBFilesClient\\CreatureModelData.dbc", models.bytes()});
  files.push_back({"DBFilesClient\\CreatureDisplayInfo.dbc", displays.bytes()});
  files.push_back({"DBFilesClient\\CreatureDisplayInfoExtra.dbc", extras.bytes()});
  files.push_back({"DBFilesClient\\ItemDisplayInfo.dbc", items.bytes()});
  files.push_back({"DBFilesClient\\GameObjectDisplayInfo.dbc", objects.bytes()});
  files.push_back({"DBFilesClient\\SpellVisualEffectName.dbc", effects.bytes()});
  return files;
}

void BM_ReadEveryFile(benchmark::State& state) {
  for (auto _ : state) {
    const auto bytes = read_every_listed_file(g_client / ARCHIVE_KEY);
    if (!bytes) {
      state.SkipWithError(bytes.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(*bytes);
  }
}

// Opening the archive is inside the timed loop, so this time covers open plus inspection, matching
// BM_ReadEveryFile, which also opens the archive each time.
void BM_Inspect(benchmark::State& state) {
  for (auto _ : state) {
    auto archive = mpq::open_mpq(g_client / ARCHIVE_KEY);
    if (!archive) {
      state.SkipWithError("open failed");
      return;
    }
    const mpq::Facts facts = mpq::inspect_archive(*archive);
    benchmark::DoNotOptimize(facts.models.size());
    state.counters["models"] = static_cast<double>(facts.models.size());
    state.counters["problems"] = static_cast<double>(facts.problems.size());
  }
}

// This hits only because main writes the cache file before any benchmark runs, under the same
// root, client, key and locale "enUS".
void BM_CacheHit(benchmark::State& state) {
  for (auto _ : state) {
    auto facts = cache::read_cached_archive(g_root, g_client, ARCHIVE_KEY, "enUS");
    if (!facts) {
      state.SkipWithError("cache miss");
      return;
    }
    benchmark::DoNotOptimize(facts->files.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  char pattern[] = "/tmp/tarnwick-bench-facts-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  g_client = dir / "Wow";
  g_root = dir / "cache";
  fs::create_directories(g_client / "Data");
  // bench_storm::write_archive adds the bytes it writes to this counter; shifting it right by 20
  // prints whole MiB.
  std::size_t total = 0;
  std::fprintf(stderr, "Writing the patch with StormLib...\n");
  if (!bench_storm::write_archive(g_client / ARCHIVE_KEY, patch_files(), total)) {
    std::fprintf(stderr, "StormLib could not write the archive\n");
    fs::remove_all(dir);
    return 1;
  }
  std::fprintf(stderr, "%zu MiB in %d models, %d textures and six tables\n", total >> 20, MODELS,
               MODELS * TEXTURES_PER_MODEL);
  // The cache file the scan would have written.
  auto archive = mpq::open_mpq(g_client / ARCHIVE_KEY);
  const auto stamp = mpq::archive_modified(g_client / ARCHIVE_KEY);
  if (!archive || !stamp) return 1;
  // Records the archive's size and modification time taken just above next to its inspected facts,
  // at the path read_cached_archive is given the same arguments for.
  cache::write_cache_file(cache::archive_cache_path(g_root, g_client, ARCHIVE_KEY),
                          cache::Archive{1, ARCHIVE_KEY, stamp->size, stamp->modified, "enUS",
                                         mpq::inspect_archive(*archive)});

  for (auto* b : {benchmark::RegisterBenchmark("facts/read_every_file", BM_ReadEveryFile),
                  benchmark::RegisterBenchmark("facts/inspect", BM_Inspect),
                  benchmark::RegisterBenchmark("facts/cache_hit", BM_CacheHit)}) {
    // One iteration per repetition, five repetitions, timed by wall clock, so each repetition is a
    // single full pass.
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The temporary folder goes before the report is printed; the times already sit in the reporter.
  fs::remove_all(dir);
  auto& s = reporter.seconds;
  // If any of the three names is absent from the reporter, no summary lines are printed.
  if (s.count("facts/read_every_file") && s.count("facts/inspect") && s.count("facts/cache_hit")) {
    std::printf("best of each: read every file %.0f ms, inspect %.1f ms, cache hit %.1f ms\n",
                s["facts/read_every_file"] * 1000, s["facts/inspect"] * 1000, s["facts/cache_hit"] * 1000);
    std::printf("ratio inspect/read every file: %.3f (target <= 0.25)\n", s["facts/inspect"] / s["facts/read_every_file"]);
    std::printf("ratio cache hit/inspect: %.3f (target <= 0.1)\n", s["facts/cache_hit"] / s["facts/inspect"]);
  }
  return 0;
}
