// A catalog install through the Addons page, from Install to InstallDone: a
// 50 MiB zip of 2,000 files from a loopback server, unpacked and put in
// place with its marker. The reference, in the same run, is the sum of
// `curl -s -o` of the same address, `bsdtar -xf` of the file and `sha256sum`
// over the unpacked files (the marker hashes every file). Target: ratio <= 1.3.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>

#include "bench/noise_file.h"
#include "bench/ratio_reporter.h"
#include "core/addons/sources.h"
#include "src/addons/update.h"
#include "src/net/http.h"
#include "toolkit/executor.h"
#include "toolkit/runtime.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Each file gets archive_bytes / file_count = 52,428,800 / 2,000 = 26,214 bytes after integer
// division, so the files come to just under 50 MiB before zipping.
constexpr int file_count = 2000;
constexpr std::uint64_t archive_bytes = 50ull << 20;

// Built once by fixture() and shared by both benchmarks, so both fetch the same bytes from the
// same server; its destructor runs at program exit.
struct Fixture {
  fs::path root;
  std::string archive;
  httplib::Server server;
  std::thread thread;
  int port = 0;

  Fixture() {
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable std::string
    // rather than a literal.
    std::string pattern = (fs::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::fprintf(stderr, "Generating a zip of %d files...\n", file_count);
    const fs::path made = root / "made";
    fs::create_directories(made / "Big");
    std::ofstream(made / "Big" / "Big.toc") << "## Interface: 30300\n## Title: Big\n";
    for (int i = 0; i < file_count; ++i) {
      // Files go into part0 to part19, 100 per folder, and each is seeded by its index, so every
      // run writes the same bytes.
      write_noise(made / "Big" / fmt::format("part{}", i / 100) / fmt::format("file{}.lua", i),
                  archive_bytes / file_count, static_cast<std::uint32_t>(i));
    }
    const auto zip = fmt::format("cd '{}' && zip -qr '{}' Big", made.string(), (root / "big.zip").string());
    // Neither benchmark can run without the archive, so a failing zip ends the process.
    if (std::system(zip.c_str()) != 0) std::abort();
    std::ifstream in(root / "big.zip", std::ios::binary);
    // The whole archive is held in memory, so the handler serves it without reading the disk while
    // timing runs.
    archive.assign(std::istreambuf_iterator<char>(in), {});
    server.Get("/big.zip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive, "application/zip");
    });
    // The system picks a free port on loopback, and url() builds the address from it.
    port = server.bind_to_any_port("127.0.0.1");
    // The server listens on its own thread, and the spin wait that follows keeps the first request
    // from reaching a port that is not yet listening.
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Fixture() {
    // stop() makes listen_after_bind return; without it the join below would block forever.
    server.stop();
    thread.join();
    std::error_code ec;
    // The error code form keeps a failed cleanup at exit from throwing.
    fs::remove_all(root, ec);
  }
  std::string url() const { return fmt::format("http://127.0.0.1:{}/big.zip", port); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Ours(benchmark::State& state) {
  auto& f = fixture();
  const fs::path client = f.root / "client";
  Catalog catalog;
  core::Entry entry;
  entry.name = "Big";
  entry.downloads.push_back(core::Download{"src", "Big", f.url(), std::nullopt, {{"Big", std::nullopt, std::nullopt, std::nullopt}}});
  catalog.entries.push_back(entry);
  // The Install message names the entry by this key, which is derived from its downloads.
  const std::string key = core::download_folder_key(entry.downloads);
  WebClientSlot web = *net::build_http_client(net::http_client_builder());
  auto runtime = toolkit::Runtime::start().value();
  auto box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor(*runtime, box);
  for (auto _ : state) {
    // Resetting the client folder and building a fresh page, lock set and toasts happens untimed,
    // so each iteration installs into an empty AddOns folder from the same state.
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(client, ec);
    fs::create_directories(client / "Interface" / "AddOns");
    AddonsPage page;
    AddonFolderLock folders;
    Toasts toasts;
    state.ResumeTiming();
    auto send = [&](AddonsMessage m) {
      return addons_update(page, folders, std::move(m), catalog, web, std::nullopt, client, nullptr, false, toasts,
                           nullptr);
    };
    // Install yields a task; the executor runs it on the runtime, and its results come back as
    // letters in box.
    executor.run(send(addons_msg::Install{key}).task.into_core());
    bool done = false;
    while (!done) {
      // Waits at most 50 ms and then drains whatever arrived; letters that are not an AnyMessage
      // are skipped.
      box->wait_for(std::chrono::milliseconds(50));
      for (auto& letter : box->drain()) {
        auto* any = std::get_if<toolkit::AnyMessage>(&letter);
        if (!any) continue;
        auto message = std::move(*any).take<AddonsMessage>();
        done = std::holds_alternative<addons_msg::InstallDone>(message);
        // Every message, InstallDone included, goes back through addons_update, as the window
        // would do it, and the loop ends after the batch holding InstallDone.
        send(std::move(message));
      }
    }
    // A failed install shows up as a toast rather than an error value, so any toast ends the
    // benchmark with its text.
    if (!toasts.empty()) {
      state.SkipWithError(toasts.front().c_str());
      break;
    }
  }
  // Runs after the loop, including after a break on error.
  box->close();
  runtime->shutdown();
}

void BM_Tools(benchmark::State& state) {
  auto& f = fixture();
  const fs::path out = f.root / "tools";
  // The steps are joined with &&, so a failing step stops the chain and system returns nonzero;
  // the timed span covers the download, the unpacking and the hashing.
  const auto command = fmt::format(
      "curl -s -o '{0}/big.zip' {1} && bsdtar -xf '{0}/big.zip' -C '{0}' && "
      "find '{0}/Big' -type f -print0 | xargs -0 sha256sum > /dev/null",
      out.string(), f.url());
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl, bsdtar or sha256sum failed");
      return;
    }
  }
}

// Three iterations each, since every iteration moves 50 MiB through the network and the disk.
BENCHMARK(BM_Tools)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  initialize_interleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Prints our time divided by the tools' time, against the 1.3 target.
  print_ratio(reporter, "BM_Ours", "BM_Tools", "Addon install, ours / (curl + bsdtar + sha256sum)", 1.3);
  return 0;
}
