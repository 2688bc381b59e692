// Our MPQ reader against StormLib on one archive written by StormLib: 2,000
// files, 200 MiB, stored, zlib and bzip2. Each side opens the archive, lists
// it and reads every file; the ratio (ours / StormLib) is printed at the end.
// A second archive of 1,000 zlib files (100 MiB) measures the DEFLATE path
// alone, since bzip2 (one library for both sides) takes most of the first.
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
fs::path g_zlib_archive;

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

// Every third file stored, zlib, bzip2; or every file zlib.
bool write_archive(const fs::path& path, int file_count, bool zlib_only) {
  SFILE_CREATE_MPQ create{};
  create.cbSize = sizeof(create);
  create.dwMpqVersion = MPQ_FORMAT_VERSION_1;
  create.dwFileFlags1 = MPQ_FILE_DEFAULT_INTERNAL;
  create.dwSectorSize = 4096;
  create.dwMaxFileCount = file_count + 16;
  HANDLE h = nullptr;
  if (!SFileCreateArchive2(path.c_str(), &create, &h)) return false;
  const std::size_t each = TOTAL_BYTES / FILE_COUNT;
  for (int i = 0; i < file_count; ++i) {
    const std::string name = "World\\Bench\\file" + std::to_string(i) + ".bin";
    const auto data = content(each, static_cast<std::uint32_t>(i));
    DWORD flags = 0, compression = 0;
    switch (zlib_only ? 1 : i % 3) {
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
  }
  return SFileCloseArchive(h);
}

void BM_Ours(benchmark::State& state, const fs::path* path) {
  for (auto _ : state) {
    const auto bytes = read_every_listed_file(*path);
    if (!bytes) {
      state.SkipWithError(bytes.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(*bytes);
    state.counters["bytes"] = static_cast<double>(*bytes);
  }
}

void BM_StormLib(benchmark::State& state, const fs::path* path) {
  for (auto _ : state) {
    HANDLE h = nullptr;
    if (!SFileOpenArchive(path->c_str(), 0, STREAM_FLAG_READ_ONLY, &h)) {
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
  initialize_interleaved(argc, argv);
  char pattern[] = "/tmp/tarnwick-bench-mpq-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  g_archive = dir / "bench.mpq";
  std::fprintf(stderr, "Writing %d files (%zu MiB) with StormLib...\n", FILE_COUNT, TOTAL_BYTES >> 20);
  g_zlib_archive = dir / "zlib.mpq";
  if (!write_archive(g_archive, FILE_COUNT, false) || !write_archive(g_zlib_archive, FILE_COUNT / 2, true)) {
    std::fprintf(stderr, "StormLib could not write the archive\n");
    fs::remove_all(dir);
    return 1;
  }
  for (auto* b : {benchmark::RegisterBenchmark("mpq/ours", BM_Ours, &g_archive),
                  benchmark::RegisterBenchmark("mpq/stormlib", BM_StormLib, &g_archive),
                  benchmark::RegisterBenchmark("mpq/ours-zlib", BM_Ours, &g_zlib_archive),
                  benchmark::RegisterBenchmark("mpq/stormlib-zlib", BM_StormLib, &g_zlib_archive)}) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(dir);
  const auto ratio = [&](const char* label, const std::string& ours, const std::string& theirs) {
    if (!reporter.seconds.count(ours) || !reporter.seconds.count(theirs)) return;
    std::printf("%s: best of each: ours %.0f ms, StormLib %.0f ms, ratio ours/stormlib %.3f (target <= 0.75)\n", label,
                reporter.seconds[ours] * 1000, reporter.seconds[theirs] * 1000,
                reporter.seconds[ours] / reporter.seconds[theirs]);
  };
  ratio("stored, zlib and bzip2", "mpq/ours", "mpq/stormlib");
  ratio("zlib only", "mpq/ours-zlib", "mpq/stormlib-zlib");
  return 0;
}
