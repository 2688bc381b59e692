// Scans a generated client of 300 addon folders holding 20,000 files, each
// folder with its marker, and compares the time with `find` plus `sha256sum`
// over the same tree. Two cases: files untouched since install (the change
// check trusts the stamps) and every file touched since (each one is hashed).
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "core/addons/scan.h"

namespace fs = std::filesystem;
using namespace tarnwick::core;

namespace {

// These are totals per client, and the toc files count toward FILES.
constexpr int FOLDERS = 300;
constexpr int FILES = 20000;

struct Tree {
  fs::path root;
  fs::path untouched;  // client whose files match their markers' stamps
  fs::path touched;    // client whose files all have new times
};

void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Builds one client; touch_after decides whether file times are pushed past those present when the
// markers were written.
void make_client(const fs::path& client, bool touch_after) {
  const fs::path addons = client / "Interface/AddOns";
  // The fixed seed gives both clients the same names, sizes and contents, so they differ only in
  // file times.
  std::mt19937 random(12340);
  int written = 0;
  for (int f = 0; f < FOLDERS; ++f) {
    const std::string name = fmt::format("Addon{:03}", f);
    const fs::path folder = addons / name;
    write(folder / (name + ".toc"), fmt::format("## Interface: 30300\n## Title: Addon {}\n## Version: 1.{}\n", f, f));
    ++written;
    // Spreads the 19,700 non-toc files over the folders: 19,700 / 300 = 65 with remainder 200, so
    // folders 0 to 199 get 66 and the rest get 65, which with the 300 toc files gives 300 + 13,200
    // + 6,500 = 20,000.
    const int files = (FILES - FOLDERS) / FOLDERS + (f < (FILES - FOLDERS) % FOLDERS ? 1 : 0);
    for (int i = 0; i < files; ++i) {
      // Sizes run from 512 to 8,703 bytes of lower-case letters.
      const std::size_t size = 512 + random() % 8192;
      std::string content(size, '\0');
      for (auto& c : content) c = static_cast<char>('a' + random() % 26);
      write(folder / fmt::format("Modules/Part{}/File{}.lua", i % 5, i), content);
      ++written;
    }
    // The marker is written after all of the folder's files; a failure ends the process, since
    // both scans need the markers.
    if (!write_addon_marker(folder, Marker{"github", name, "https://github.com/x/" + name + ".zip"})) {
      std::fprintf(stderr, "could not write the marker of %s\n", name.c_str());
      std::exit(1);
    }
  }
  if (touch_after) {
    for (const auto& entry : fs::recursive_directory_iterator(addons)) {
      if (entry.is_regular_file() && entry.path().filename() != ".tarnwick.toml") {
        // Adds 5 seconds to the time of every file except the marker, and only after all markers
        // are written, so each time differs from the one at install.
        fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) + std::chrono::seconds(5));
      }
    }
  }
  // Only warns, so the benchmarks still run on a tree of another size.
  if (written != FILES) std::fprintf(stderr, "wrote %d files instead of %d\n", written, FILES);
}

Tree& tree() {
  // Generated once, on the first call; main calls tree() before running, so none of this is timed.
  static Tree t = [] {
    // mkdtemp rewrites the array in place, so it has to be a writable char array.
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    Tree made;
    made.root = ::mkdtemp(pattern);
    made.untouched = made.root / "untouched";
    made.touched = made.root / "touched";
    make_client(made.untouched, false);
    make_client(made.touched, true);
    return made;
  }();
  return t;
}

void scan(benchmark::State& state, const fs::path& client, std::size_t want_changed) {
  for (auto _ : state) {
    auto result = scan_addons(client);
    if (!result || result->folders.size() != FOLDERS) state.SkipWithError("scan failed");
    std::size_t changed = 0;
    // Sums the changed files listed for every folder, to compare with want_changed.
    for (const auto& f : result->folders) changed += f.changed.size();
    if (changed != want_changed) state.SkipWithError("unexpected changed files");
    benchmark::DoNotOptimize(result);
  }
}

void BM_ScanUntouched(benchmark::State& state) { scan(state, tree().untouched, 0); }
void BM_ScanTouched(benchmark::State& state) { scan(state, tree().touched, 0); }

void find_sha256sum(benchmark::State& state, const fs::path& client) {
  const std::string command =
      fmt::format("find '{}' -type f -print0 | xargs -0 sha256sum > /dev/null", (client / "Interface/AddOns").string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find | sha256sum failed");
  }
}

// Uses the untouched client only; both clients hold the same contents.
void BM_FindSha256sum(benchmark::State& state) { find_sha256sum(state, tree().untouched); }

// Real time, because find and sha256sum run in child processes whose CPU time the benchmark thread
// does not count.
BENCHMARK(BM_ScanUntouched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanTouched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "Generating two clients of %d addon folders with %d files each...\n", FOLDERS, FILES);
  tree();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Gives 0 for a benchmark that did not run, for example one left out by a filter, and the lines
  // below print only when both times are above 0.
  const auto get = [&](const char* name) {
    const auto it = reporter.seconds.find(name);
    return it == reporter.seconds.end() ? 0.0 : it->second;
  };
  const double reference = get("BM_FindSha256sum");
  if (reference > 0) {
    for (const char* name : {"BM_ScanUntouched", "BM_ScanTouched"}) {
      if (get(name) > 0) {
        std::printf("%s: %.3f s, find + sha256sum: %.3f s, ratio %.3f\n", name, get(name), reference,
                    get(name) / reference);
      }
    }
  }
  std::error_code ec;
  // The error code form keeps a failed cleanup from throwing.
  fs::remove_all(tree().root, ec);
  benchmark::Shutdown();
  return 0;
}
