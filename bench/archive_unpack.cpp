// Unpacks a generated addon-like zip of about 200 MiB (Lua and XML text,
// textures and sounds that don't compress, thousands of small files) and
// compares the time with `bsdtar -xf` on the same file. Ours includes reading
// the file into memory, since the launcher unpacks archives held in memory.
// Target: ratio <= 0.85.
// Then the preview of a picked zip holding one addon with 400 nested addons
// and 4,000 .xml files (unpacking into a temporary folder and finding the
// addons, nested ones included) against `bsdtar -xf` of the same zip into a
// temporary folder. Target: ratio <= 2.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <fmt/format.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "core/addons/install.h"
#include "core/archive/unpack.h"

namespace fs = std::filesystem;
using namespace tarnwick::core;

namespace {

struct Fixture {
  fs::path root;
  fs::path zip;
  std::uintmax_t zip_size = 0;
};

void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string lua_text(std::mt19937& random, std::size_t size) {
  static const char* const words[] = {
      "local", "function", "end", "if", "then", "else", "return", "self", "frame", "CreateFrame", "UIParent",
      "SetPoint", "GetName", "nil", "true", "false", "for", "in", "pairs", "ipairs", "db", "profile", "options",
      "L", "addon", "OnEvent", "RegisterEvent", "PLAYER_LOGIN", "UnitHealth", "player", "target", "tonumber",
      "string.format", "table.insert", "math.floor", "--", "=", "==", "~=", "(", ")", ",", ".", ":", "{", "}"};
  std::string out;
  out.reserve(size + 64);
  while (out.size() < size) {
    out += words[random() % std::size(words)];
    out += (random() % 9 == 0) ? "\n" : " ";
    if (random() % 13 == 0) out += std::to_string(random() % 100000);
  }
  return out;
}

std::string noise(std::mt19937& random, std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t r = random();
    std::memcpy(out.data() + i, &r, 4);
  }
  return out;
}

// A fresh temporary folder for a fixture's files.
Fixture fresh_fixture() {
  char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
  Fixture made;
  made.root = ::mkdtemp(pattern);
  return made;
}

// Zips `folder` of the fixture's "src" into `name`, then drops "src".
void zip_sources(Fixture& made, std::string_view folder, std::string_view name) {
  made.zip = made.root / name;
  const std::string command =
      fmt::format("cd '{}' && zip -q -r '{}' '{}'", (made.root / "src").string(), made.zip.string(), folder);
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "zip failed\n");
    std::exit(1);
  }
  made.zip_size = fs::file_size(made.zip);
  fs::remove_all(made.root / "src");
}

Fixture& fixture() {
  static Fixture f = [] {
    Fixture made = fresh_fixture();
    const fs::path src = made.root / "src";
    std::mt19937 random(335);
    // 40 addons, each with code in nested modules, localisation, and media.
    for (int a = 0; a < 40; ++a) {
      const fs::path addon = src / fmt::format("Pack-main/Addon{:02}", a);
      write(addon / fmt::format("Addon{:02}.toc", a), fmt::format("## Interface: 30300\n## Title: Addon {}\n", a));
      for (int i = 0; i < 160; ++i)
        write(addon / fmt::format("Modules/Part{}/File{}.lua", i % 8, i), lua_text(random, 4'000 + random() % 60'000));
      for (int i = 0; i < 12; ++i) write(addon / fmt::format("Locales/loc{}.xml", i), lua_text(random, 20'000));
      for (int i = 0; i < 8; ++i)
        write(addon / fmt::format("Media/texture{}.blp", i), noise(random, 100'000 + random() % 500'000));
    }
    zip_sources(made, "Pack-main", "pack.zip");
    return made;
  }();
  return f;
}

// The file mapped into memory: the archive's bytes as the launcher holds them,
// read from the page cache as bsdtar reads them.
struct Mapped {
  void* data = MAP_FAILED;
  std::size_t size = 0;
  explicit Mapped(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    size = fs::file_size(file);
    data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
  }
  ~Mapped() {
    if (data != MAP_FAILED) ::munmap(data, size);
  }
  std::span<const std::uint8_t> bytes() const {
    if (data == MAP_FAILED) return {};
    return {static_cast<const std::uint8_t*>(data), size};
  }
};

void BM_ExtractArchive(benchmark::State& state) {
  const fs::path out = fixture().root / "ours";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    const Mapped archive(fixture().zip);
    if (auto r = extract_archive(archive.bytes(), out); !r) state.SkipWithError(core_error_display(r.error()).c_str());
  }
}

void BM_Bsdtar(benchmark::State& state) {
  const fs::path out = fixture().root / "bsdtar";
  const std::string command = fmt::format("bsdtar -xf '{}' -C '{}'", fixture().zip.string(), out.string());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
  }
}

// One addon whose 400 modules are addons of their own (each depends on it
// and is loaded by nothing of it), each module with ten .xml files that load
// its Lua files by path.
Fixture& nested_fixture() {
  static Fixture f = [] {
    Fixture made = fresh_fixture();
    // Named like a repository download, so that the nested addons are searched.
    const fs::path outer = made.root / "src/Suite-main";
    write(outer / "Suite.toc", "## Interface: 30300\n## Title: Suite\nCore.xml\n");
    write(outer / "Core.xml", "<Ui xmlns=\"http://www.blizzard.com/wow/ui/\">\n  <Script file=\"Core.lua\"/>\n</Ui>\n");
    write(outer / "Core.lua", "Suite = {}\n");
    for (int m = 0; m < 400; ++m) {
      const std::string name = fmt::format("Suite_Module{:03}", m);
      const fs::path module = outer / "Modules" / name;
      write(module / (name + ".toc"),
            fmt::format("## Interface: 30300\n## Title: Suite module {}\n## Dependencies: Suite\nLoad.xml\n", m));
      for (int x = 0; x < 10; ++x) {
        std::string xml = "<Ui xmlns=\"http://www.blizzard.com/wow/ui/\">\n";
        for (int l = 0; l < 4; ++l) xml += fmt::format("  <Script file=\"Code\\Part{}_{}.lua\"/>\n", x, l);
        xml += fmt::format("  <Frame name=\"{}Frame{}\" parent=\"UIParent\" hidden=\"true\"/>\n</Ui>\n", name, x);
        write(module / (x == 0 ? std::string("Load.xml") : fmt::format("Xml/Part{}.xml", x)), xml);
      }
    }
    zip_sources(made, "Suite-main", "suite.zip");
    return made;
  }();
  return f;
}

void BM_PreviewNested(benchmark::State& state) {
  const fs::path client = nested_fixture().root / "Wow";
  std::size_t found = 0;
  for (auto _ : state) {
    auto r = preview_picked(client, nested_fixture().zip);
    if (!r) state.SkipWithError(core_error_display(r.error()).c_str());
    else found = r->size();
  }
  state.counters["addons"] = static_cast<double>(found);
}

void BM_BsdtarNested(benchmark::State& state) {
  for (auto _ : state) {
    char pattern[] = "/tmp/tarnwick-bsdtar-XXXXXX";
    const fs::path out = ::mkdtemp(pattern);
    const std::string command = fmt::format("bsdtar -xf '{}' -C '{}'", nested_fixture().zip.string(), out.string());
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
    fs::remove_all(out);
  }
}

BENCHMARK(BM_ExtractArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PreviewNested)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BsdtarNested)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "Generating an addon-like zip...\n");
  std::fprintf(stderr, "%.1f MiB\n", static_cast<double>(fixture().zip_size) / (1 << 20));
  std::fprintf(stderr, "Generating a zip of 400 nested addons...\n");
  std::fprintf(stderr, "%.0f KiB\n", static_cast<double>(nested_fixture().zip_size) / 1024);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* label, const char* ours_name, const char* reference_name, const char* target) {
    const double ours = reporter.seconds[ours_name];
    const double reference = reporter.seconds[reference_name];
    if (ours > 0 && reference > 0)
      std::printf("%s: %.3f s, bsdtar -xf: %.3f s, ratio %.3f (target <= %s)\n", label, ours, reference,
                  ours / reference, target);
  };
  ratio("extract_archive", "BM_ExtractArchive", "BM_Bsdtar", "0.85");
  ratio("preview of 400 nested addons", "BM_PreviewNested", "BM_BsdtarNested", "2");
  std::error_code ec;
  fs::remove_all(fixture().root, ec);
  fs::remove_all(nested_fixture().root, ec);
  benchmark::Shutdown();
  return 0;
}
