// Recognises 300 hand-installed addon folders holding 20,000 files against a
// catalog of 3,000 entries. Prints two ratios measured in the same run: the
// marker job against `find` plus `sha256sum` over the same files, and the
// recomputation of the proposals against lower-casing and sorting the same
// folder and entry names with ICU.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/adoption.h"
#include "core/addons/scan.h"
#include "src/recognize/jobs.h"

namespace fs = std::filesystem;
using namespace tarnwick;

namespace {

// FILES counts every file written, each folder's .toc included, so make_client spreads the other
// 19,700 Lua files over the 300 folders: 19,700 / 300 = 65 each, and the first 19,700 % 300 = 200
// folders get one more.
constexpr int FOLDERS = 300;
constexpr int FILES = 20000;
constexpr int ENTRIES = 3000;

// Built once by setup() and shared by every benchmark; names holds the inputs of the ICU
// reference.
struct Setup {
  fs::path root;
  core::ClientIdentity client;
  core::AddonScan scan;
  core::Catalog catalog;
  std::vector<RecognizedAddon> proposals;
  std::vector<std::string> names;  // every folder and entry name the recomputation looks at
};

// Creates any missing parent folders before opening, and opens in binary so the content is written
// byte for byte.
void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Folder f belongs to entry f / 2 * 10 when two folders share an entry
// (every third pair), else to entry f * 10; the other entries name folders
// that aren't installed.
std::string folder_name(int f) { return fmt::format("Addon{:03}{}", f, f % 7 == 0 ? "_Ünicode" : ""); }

// The fixed seed makes every run write the same contents; each Lua file holds 512 to 8,703
// lower-case letters.
void make_client(Setup& s) {
  const fs::path addons = s.client.folder / "Interface/AddOns";
  std::mt19937 random(12340);
  int written = 0;
  for (int f = 0; f < FOLDERS; ++f) {
    const fs::path folder = addons / folder_name(f);
    write(folder / (folder_name(f) + ".toc"), fmt::format("## Interface: 30300\n## Version: 1.{}\n", f));
    ++written;
    const int files = (FILES - FOLDERS) / FOLDERS + (f < (FILES - FOLDERS) % FOLDERS ? 1 : 0);
    for (int i = 0; i < files; ++i) {
      std::string content(512 + random() % 8192, '\0');
      for (auto& c : content) c = static_cast<char>('a' + random() % 26);
      write(folder / fmt::format("Modules/Part{}/File{}.lua", i % 5, i), content);
      ++written;
    }
  }
  // The count check only reports on stderr and goes on.
  if (written != FILES) std::fprintf(stderr, "wrote %d files instead of %d\n", written, FILES);
}

// Entries 0, 10, ..., 2990 name installed folder e / 10 with version 1.{f}, matching that folder's
// .toc; each other entry names a folder such as Missing0003, and those with e % 3 == 0 also name
// installed folder e % 300.
void make_catalog(Setup& s) {
  s.catalog.sources = {{"github", "GitHub", "https://github.com"}};
  for (int e = 0; e < ENTRIES; ++e) {
    core::Download d;
    d.source = "github";
    d.name = fmt::format("Entry {}", e);
    d.url = fmt::format("https://github.com/x/entry{}.zip", e);
    const int f = e / 10;
    if (e % 10 == 0 && f < FOLDERS) {
      // Upper-cased in the catalog, so matching has to fold case.
      std::string upper = folder_name(f);
      // ASCII-only upper-casing: the UTF-8 bytes of "Ü" are not in a..z and stay as they are, so
      // Addon007_Ünicode becomes ADDON007_ÜNICODE.
      std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
      d.folders.push_back(core::Folder{upper, fmt::format("1.{}", f), {}, {}});
    } else {
      d.folders.push_back(core::Folder{fmt::format("Missing{:04}", e), {}, {}, {}});
      if (e % 3 == 0) d.folders.push_back(core::Folder{folder_name(e % FOLDERS), {}, {}, {}});
    }
    core::Entry entry;
    // Odd entries get a non-ASCII name and numbers count down: e = 0 gives "addon Entry 3000", e =
    // 1 gives "Ärger Entry 2999".
    entry.name = fmt::format("{} Entry {:04}", e % 2 ? "Ärger" : "addon", ENTRIES - e);
    // Two copies of one download; the second takes source "mirror", which catalog.sources does not
    // list.
    entry.downloads = {d, d};
    entry.downloads[1].source = "mirror";
    s.catalog.entries.push_back(std::move(entry));
  }
}

// Function-local static, built on the first call; main calls it before any benchmark so generation
// is never timed. mkdtemp replaces the XXXXXX in place, hence a writable array.
Setup& setup() {
  static Setup s = [] {
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    Setup made;
    made.root = ::mkdtemp(pattern);
    made.client.folder = made.root / "client";
    make_client(made);
    make_catalog(made);
    auto scan = core::scan_addons(made.client.folder);
    if (!scan) {
      std::fprintf(stderr, "could not scan the client\n");
      std::exit(1);
    }
    made.scan = std::move(*scan);
    made.proposals = core::find_recognizable_addons(made.scan, made.catalog.entries, {});
    if (made.proposals.size() != FOLDERS) std::fprintf(stderr, "%zu proposals instead of %d\n", made.proposals.size(), FOLDERS);
    // The names are the scanned folders, every entry name and the folders of each entry's first
    // download: 300 + 2,700 + 900 = 3,900 of those.
    for (const auto& f : made.scan.folders) made.names.push_back(f.name);
    for (const auto& e : made.catalog.entries) {
      made.names.push_back(e.name);
      for (const auto& f : e.downloads.front().folders) made.names.push_back(f.name);
    }
    return made;
  }();
  return s;
}

// Removing a missing file is no error, so this also works before any marker exists.
void remove_markers(const Setup& s) {
  for (const auto& p : s.proposals) {
    for (const auto& f : p.folders) fs::remove(s.client.folder / "Interface/AddOns" / f / ".tarnwick.toml");
  }
}

// Only the marker write is timed. The removal after the loop leaves the AddOns folder with just
// the 20,000 generated files for find | sha256sum.
void BM_MarkerJob(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    state.PauseTiming();
    remove_markers(s);
    state.ResumeTiming();
    auto done = write_recognized_markers(s.client, s.proposals);
    // Expects a result for each of the 300 folders.
    if (!done || done->size() != FOLDERS) state.SkipWithError("the marker job failed");
  }
  remove_markers(s);
}

// -print0 with xargs -0 keeps names with "Ü" intact; the hashes are discarded.
void BM_FindSha256sum(benchmark::State& state) {
  time_command(state,
               fmt::format("find '{}' -type f -print0 | xargs -0 sha256sum > /dev/null",
                           (setup().client.folder / "Interface/AddOns").string()),
               "find | sha256sum failed");
}

// The same call setup() makes, over the stored scan, so no disk access is timed.
void BM_Recompute(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    auto proposals = core::find_recognizable_addons(s.scan, s.catalog.entries, {});
    if (proposals.size() != FOLDERS) state.SkipWithError("unexpected proposals");
    benchmark::DoNotOptimize(proposals);
  }
}

// Lower-cases with the root locale through a UTF-8 round trip, then sorts byte-wise.
void BM_IcuLowerSort(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    std::vector<std::string> lowered;
    lowered.reserve(s.names.size());
    for (const auto& name : s.names) {
      icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
      u.toLower(icu::Locale::getRoot());
      std::string out;
      u.toUTF8String(out);
      lowered.push_back(std::move(out));
    }
    std::sort(lowered.begin(), lowered.end());
    benchmark::DoNotOptimize(lowered);
  }
}

// Real time, because the shell's child processes do work this process's CPU time does not count.
BENCHMARK(BM_MarkerJob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Recompute)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_IcuLowerSort)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// initialize_interleaved adds the random-interleaving flag before Google Benchmark reads the
// arguments.
int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  std::fprintf(stderr, "Generating a client of %d hand-installed folders with %d files and a catalog of %d entries...\n",
               FOLDERS, FILES, ENTRIES);
  setup();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // RatioReporter keys by function name, so these names match; a benchmark that failed or did not
  // run reads 0 and its ratio prints nothing.
  const auto get = [&](const char* name) {
    const auto it = reporter.seconds.find(name);
    return it == reporter.seconds.end() ? 0.0 : it->second;
  };
  const auto ratio = [&](const char* ours, const char* reference, const char* what, double target) {
    if (get(ours) > 0 && get(reference) > 0) {
      std::printf("%s: %.6f s, %s: %.6f s, ratio %.3f (target <= %.1f)\n", ours, get(ours), what, get(reference),
                  get(ours) / get(reference), target);
    }
  };
  // For example, 0.120 s against 0.100 s prints ratio 1.200, exactly at the target.
  ratio("BM_MarkerJob", "BM_FindSha256sum", "find + sha256sum", 1.2);
  ratio("BM_Recompute", "BM_IcuLowerSort", "ICU lower-case + sort", 3.0);
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing.
  fs::remove_all(setup().root, ec);
  benchmark::Shutdown();
  return 0;
}
