// Unpacks a generated addon-like zip of about 200 MiB (Lua and XML text,
// textures and sounds that don't compress, thousands of small files) and
// compares the time with `bsdtar -xf` on the same file. Ours includes reading
// the file into memory, since the launcher unpacks archives held in memory.
// Target: ratio <= 1.2.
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

Fixture& fixture() {
  static Fixture f = [] {
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    Fixture made;
    made.root = ::mkdtemp(pattern);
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
    made.zip = made.root / "pack.zip";
    const std::string command = fmt::format("cd '{}' && zip -q -r '{}' Pack-main", src.string(), made.zip.string());
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "zip failed\n");
      std::exit(1);
    }
    made.zip_size = fs::file_size(made.zip);
    fs::remove_all(src);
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

BENCHMARK(BM_ExtractArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "Generating an addon-like zip...\n");
  std::fprintf(stderr, "%.1f MiB\n", static_cast<double>(fixture().zip_size) / (1 << 20));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.seconds["BM_ExtractArchive"];
  const double reference = reporter.seconds["BM_Bsdtar"];
  if (ours > 0 && reference > 0)
    std::printf("extract_archive: %.3f s, bsdtar -xf: %.3f s, ratio %.3f (target <= 1.2)\n", ours, reference,
                ours / reference);
  std::error_code ec;
  fs::remove_all(fixture().root, ec);
  benchmark::Shutdown();
  return 0;
}
