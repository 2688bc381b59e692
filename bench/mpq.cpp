// Our MPQ reader against StormLib on one archive written by StormLib: 2,000
// files, 200 MiB, stored, zlib and bzip2. Each side opens the archive, lists
// it and reads every file; the ratio (ours / StormLib) is printed at the end.
// Our headers first: StormLib's header defines macros named like some of our
// constants.
#include "core/mpq/archive.h"
#include "core/mpq/file.h"

#include <StormLib.h>
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "bench/read_every_file.h"
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace mpq = tarnwick::core::mpq;

constexpr int FILE_COUNT = 2000;
constexpr std::size_t TOTAL_BYTES = 200u << 20;

fs::path g_archive;
std::vector<std::string> g_names;

// Text-like content with some noise, so that both compressors do real work.
std::vector<std::uint8_t> content(std::size_t size, std::uint32_t seed) {
  static const char* words[] = {"Creature\\", "Azeroth ", "texture ", "model ", "the ", "of ", "Northrend ",
                                "spell ", "display ", "Dalaran ", "0123 ", "item "};
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    if (rng() % 4 == 0) {
      out.push_back(static_cast<std::uint8_t>(rng()));
      continue;
    }
    for (const char* p = words[rng() % 12]; *p && out.size() < size; ++p) out.push_back(static_cast<std::uint8_t>(*p));
  }
  return out;
}

bool write_archive(const fs::path& path) {
  SFILE_CREATE_MPQ create{};
  create.cbSize = sizeof(create);
  create.dwMpqVersion = MPQ_FORMAT_VERSION_1;
  create.dwFileFlags1 = MPQ_FILE_DEFAULT_INTERNAL;
  create.dwSectorSize = 4096;
  create.dwMaxFileCount = FILE_COUNT + 16;
  HANDLE h = nullptr;
  if (!SFileCreateArchive2(path.c_str(), &create, &h)) return false;
  const std::size_t each = TOTAL_BYTES / FILE_COUNT;
  for (int i = 0; i < FILE_COUNT; ++i) {
    const std::string name = "World\\Bench\\file" + std::to_string(i) + ".bin";
    const auto data = content(each, static_cast<std::uint32_t>(i));
    DWORD flags = 0, compression = 0;
    switch (i % 3) {
      case 0: break;
      case 1: flags = MPQ_FILE_COMPRESS, compression = MPQ_COMPRESSION_ZLIB; break;
      case 2: flags = MPQ_FILE_COMPRESS, compression = MPQ_COMPRESSION_BZIP2; break;
    }
    HANDLE f = nullptr;
    if (!SFileCreateFile(h, name.c_str(), 0, static_cast<DWORD>(data.size()), 0, flags, &f) ||
        !SFileWriteFile(f, data.data(), static_cast<DWORD>(data.size()), compression) || !SFileFinishFile(f)) {
      SFileCloseArchive(h);
      return false;
    }
    g_names.push_back(name);
  }
  return SFileCloseArchive(h);
}

void BM_Ours(benchmark::State& state) {
  for (auto _ : state) {
    const auto bytes = read_every_listed_file(g_archive);
    if (!bytes) {
      state.SkipWithError(bytes.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(*bytes);
    state.counters["bytes"] = static_cast<double>(*bytes);
  }
}

void BM_StormLib(benchmark::State& state) {
  for (auto _ : state) {
    HANDLE h = nullptr;
    if (!SFileOpenArchive(g_archive.c_str(), 0, STREAM_FLAG_READ_ONLY, &h)) {
      state.SkipWithError("open failed");
      return;
    }
    std::size_t bytes = 0;
    SFILE_FIND_DATA found;
    HANDLE find = SFileFindFirstFile(h, "*", &found, nullptr);
    for (bool more = find != nullptr; more; more = SFileFindNextFile(find, &found)) {
      HANDLE f = nullptr;
      if (!SFileOpenFileEx(h, found.cFileName, SFILE_OPEN_FROM_MPQ, &f)) continue;
      std::vector<std::uint8_t> data(SFileGetFileSize(f, nullptr));
      DWORD read = 0;
      if (!data.empty()) SFileReadFile(f, data.data(), static_cast<DWORD>(data.size()), &read, nullptr);
      bytes += read;
      SFileCloseFile(f);
    }
    if (find) SFileFindClose(find);
    SFileCloseArchive(h);
    benchmark::DoNotOptimize(bytes);
    state.counters["bytes"] = static_cast<double>(bytes);
  }
}

// Keeps each benchmark's best wall time per iteration over its repetitions:
// the two sides run interleaved, and the best run is the one least disturbed
}  // namespace

int main(int argc, char** argv) {
  // Ours and StormLib's runs alternate in a random order.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  char pattern[] = "/tmp/tarnwick-bench-mpq-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  g_archive = dir / "bench.mpq";
  std::fprintf(stderr, "Writing %d files (%zu MiB) with StormLib...\n", FILE_COUNT, TOTAL_BYTES >> 20);
  if (!write_archive(g_archive)) {
    std::fprintf(stderr, "StormLib could not write the archive\n");
    fs::remove_all(dir);
    return 1;
  }
  for (auto* b : {benchmark::RegisterBenchmark("mpq/ours", BM_Ours),
                  benchmark::RegisterBenchmark("mpq/stormlib", BM_StormLib)}) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(dir);
  if (reporter.seconds.count("mpq/ours") && reporter.seconds.count("mpq/stormlib")) {
    std::printf("best of each: ours %.0f ms, StormLib %.0f ms\n", reporter.seconds["mpq/ours"] * 1000,
                reporter.seconds["mpq/stormlib"] * 1000);
    std::printf("ratio ours/stormlib: %.3f (target <= 1.0)\n",
                reporter.seconds["mpq/ours"] / reporter.seconds["mpq/stormlib"]);
  }
  return 0;
}
