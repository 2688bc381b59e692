// Exports and imports a generated client of 1,000 addon folders with 2,000
// saved settings files, and compares in the same run: the export with
// `zip -6 -r` over the same saved settings files, and the preview plus the
// restore into an empty client with `bsdtar -xf` of the same export.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <fmt/format.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/addons/scan.h"
#include "core/transfer/export.h"
#include "core/transfer/preview.h"
#include "core/transfer/restore.h"

namespace fs = std::filesystem;
using namespace tarnwick::core;

namespace {

// Each addon gets exactly two saved files: one account-wide file plus either a .bak copy or a
// per-character file. This is why SAVED_FILES is twice ADDONS, and the export and restore counts
// are checked against it.
constexpr int ADDONS = 1000;
constexpr int SAVED_FILES = 2000;

// root is the temporary folder holding the client, every archive and every restore target; scan is
// the client scanned once.
struct Setup {
  fs::path root;
  fs::path client;
  AddonScan scan;
};

void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Saved settings read like Lua tables: repeated keys with varying numbers.
std::string saved_text(std::mt19937& random, const std::string& name) {
  std::string out = name + "DB = {\n";
  // Each file gets between 20 and 419 lines, since random() % 400 falls in 0 to 399.
  const int lines = 20 + static_cast<int>(random() % 400);
  for (int i = 0; i < lines; ++i) out += fmt::format("  [\"key{}\"] = {},\n", random() % 1000, random() % 100000);
  return out + "}\n";
}

Setup& setup() {
  // The static is built on the first call only; main calls setup() before the benchmarks run, so
  // generation is never timed.
  static Setup s = [] {
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    Setup made;
    // mkdtemp creates the folder and rewrites the X characters of pattern in place.
    made.root = ::mkdtemp(pattern);
    made.client = made.root / "client";
    // A fixed seed makes the generated client identical on every run.
    std::mt19937 random(12340);
    for (int a = 0; a < ADDONS; ++a) {
      const std::string name = fmt::format("Addon{:04}", a);
      write(made.client / "Interface/AddOns" / name / (name + ".toc"), "## Interface: 30300\n## Title: " + name + "\n");
      // Half the addons have an account-wide file and its backup, the other
      // half a per-character file and an account-wide one.
      const std::string account = made.client.string() + "/WTF/Account/ME";
      write(fs::path(account) / "SavedVariables" / (name + ".lua"), saved_text(random, name));
      if (a % 2 == 0) {
        write(fs::path(account) / "SavedVariables" / (name + ".lua.bak"), saved_text(random, name));
      } else {
        write(fs::path(account) / "Icecrown/Thrall/SavedVariables" / (name + ".lua"), saved_text(random, name));
      }
    }
    auto scan = scan_addons(made.client);
    if (!scan) {
      std::fprintf(stderr, "could not scan the generated client\n");
      std::exit(1);
    }
    made.scan = std::move(*scan);
    // export.zip is written once here and serves as the input of both read benchmarks.
    if (!write_export(made.client, made.scan, made.root / "export.zip")) std::exit(1);
    return made;
  }();
  return s;
}

void BM_Export(benchmark::State& state) {
  for (auto _ : state) {
    // Each iteration writes ours.zip, so export.zip, read by the other benchmarks, stays
    // untouched.
    auto counts = write_export(setup().client, setup().scan, setup().root / "ours.zip");
    if (!counts || counts->files != SAVED_FILES) state.SkipWithError("export failed");
  }
}

void BM_ZipReference(benchmark::State& state) {
  // ref.zip is deleted first so zip builds a new archive each time instead of updating the
  // existing one; WTF/Account holds every saved file.
  time_command(state,
               fmt::format("cd '{}' && rm -f '{}/ref.zip' && zip -q -6 -r '{}/ref.zip' WTF/Account", setup().client.string(),
                           setup().root.string(), setup().root.string()),
               "zip failed");
}

void BM_PreviewAndRestore(benchmark::State& state) {
  const fs::path target = setup().root / "restored";
  for (auto _ : state) {
    // Only the preview and restore are timed; clearing the target folder is excluded.
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    auto preview = read_export(setup().root / "export.zip", target, AddonScan{}, {});
    if (!preview) {
      state.SkipWithError("preview failed");
      return;
    }
    auto written = restore_saved_files(preview->path, preview->saved_files, target);
    if (!written || *written != SAVED_FILES) state.SkipWithError("restore failed");
  }
}

void BM_BsdtarReference(benchmark::State& state) {
  const fs::path target = setup().root / "bsdtar";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::create_directories(target);
    state.ResumeTiming();
    const std::string command =
        fmt::format("bsdtar -xf '{}' -C '{}'", (setup().root / "export.zip").string(), target.string());
    // A nonzero exit status from the shell marks the run as failed.
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
  }
}

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ZipReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PreviewAndRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BsdtarReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  std::fprintf(stderr, "Generating a client of %d addons with %d saved settings files...\n", ADDONS, SAVED_FILES);
  setup();
  // The reporter collects the measured seconds for each benchmark name.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto get = [&](const char* name) {
    const auto it = reporter.seconds.find(name);
    // A benchmark that did not run gives 0.0, and ratio then prints nothing for that pair.
    return it == reporter.seconds.end() ? 0.0 : it->second;
  };
  const auto ratio = [&](const char* ours, const char* reference, const char* what) {
    if (get(ours) > 0 && get(reference) > 0) {
      // For example, 0.6 s against 0.5 s prints a ratio of 1.200.
      std::printf("%s: %.3f s, %s: %.3f s, ratio %.3f (target at most 1.5)\n", ours, get(ours), what, get(reference),
                  get(ours) / get(reference));
    }
  };
  ratio("BM_Export", "BM_ZipReference", "zip -6 -r");
  ratio("BM_PreviewAndRestore", "BM_BsdtarReference", "bsdtar -xf");
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing at exit.
  fs::remove_all(setup().root, ec);
  benchmark::Shutdown();
  return 0;
}
