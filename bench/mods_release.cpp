// The facts of a mod release whose download is one plain 512 MiB MPQ held in
// memory (written by StormLib: 128 stored textures of 4 MiB and a list file),
// measured against `sha256sum` of the same file in the same run. Every
// archive is hashed on every call, so hashing sets the pace; the ratio shows
// what reading the archive from memory and caching its facts add.
// Our headers first: StormLib's header defines macros named like some of our
// constants.
#include "core/digest.h"
#include "core/mods/release_facts.h"

#include <StormLib.h>
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "tests/core/mods_support.h"
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace mods = tarnwick::core::mods;

constexpr int TEXTURES = 128;
constexpr std::size_t TEXTURE_BYTES = 4 << 20;

fs::path g_dir;
std::string g_download;  // the MPQ's bytes
std::string g_digest;

bool write_archive(const fs::path& path) {
  SFILE_CREATE_MPQ create{};
  create.cbSize = sizeof(create);
  create.dwMpqVersion = MPQ_FORMAT_VERSION_1;
  create.dwFileFlags1 = MPQ_FILE_DEFAULT_INTERNAL;
  create.dwSectorSize = 4096;
  create.dwMaxFileCount = TEXTURES + 16;
  HANDLE h = nullptr;
  if (!SFileCreateArchive2(path.c_str(), &create, &h)) return false;
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> data(TEXTURE_BYTES / 8);
  for (int i = 0; i < TEXTURES; ++i) {
    for (auto& word : data) word = rng();
    const std::string name = "Textures\\Bench\\Texture" + std::to_string(i) + ".blp";
    HANDLE f = nullptr;
    if (!SFileCreateFile(h, name.c_str(), 0, TEXTURE_BYTES, 0, 0, &f) ||
        !SFileWriteFile(f, data.data(), TEXTURE_BYTES, 0) || !SFileFinishFile(f)) {
      SFileCloseArchive(h);
      return false;
    }
  }
  return SFileCloseArchive(h);
}

void BM_InspectRelease(benchmark::State& state) {
  const fs::path client = g_dir / "Wow";
  const fs::path cache = g_dir / "cache";
  mods::Mod mod = mods::make_mod("bench", "Bench");
  mods::Release release = mods::make_release("1", "https://example.org/patch-B.MPQ");
  release.files = {{"Data/patch-B.MPQ", g_digest}};
  mod.releases = {release};
  const mods::DownloadedFiles downloads{
      {release.url, {reinterpret_cast<const std::uint8_t*>(g_download.data()), g_download.size()}}};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(cache);
    state.ResumeTiming();
    auto facts = mods::inspect_release_archives(client, mod, release, downloads, std::nullopt, std::nullopt, cache);
    if (!facts || facts->size() != 1 || !facts->begin()->second.problems.empty()) {
      state.SkipWithError("inspection failed");
      return;
    }
    state.counters["files"] = static_cast<double>(facts->begin()->second.files.size());
  }
}

void BM_Sha256sum(benchmark::State& state) {
  const std::string command = "sha256sum '" + (g_dir / "patch-B.MPQ").string() + "' > /dev/null";
  time_command(state, command, "sha256sum failed");
}

}  // namespace

int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  char pattern[] = "/tmp/tarnwick-bench-mods-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  fs::create_directories(g_dir / "Wow/Data/enUS");
  std::fprintf(stderr, "Writing the 512 MiB archive with StormLib...\n");
  if (!write_archive(g_dir / "patch-B.MPQ")) {
    std::fprintf(stderr, "StormLib could not write the archive\n");
    fs::remove_all(g_dir);
    return 1;
  }
  {
    std::ifstream in(g_dir / "patch-B.MPQ", std::ios::binary);
    g_download.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  g_digest = tarnwick::core::sha256_hex(g_download);

  for (auto* b : {benchmark::RegisterBenchmark("mods/inspect_release", BM_InspectRelease),
                  benchmark::RegisterBenchmark("mods/sha256sum", BM_Sha256sum)}) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(g_dir);
  auto& s = reporter.seconds;
  if (s.count("mods/inspect_release") && s.count("mods/sha256sum")) {
    std::printf("best of each: release facts %.0f ms, sha256sum %.0f ms\n", s["mods/inspect_release"] * 1000,
                s["mods/sha256sum"] * 1000);
    std::printf("ratio release facts/sha256sum: %.3f\n", s["mods/inspect_release"] / s["mods/sha256sum"]);
  }
  return 0;
}
