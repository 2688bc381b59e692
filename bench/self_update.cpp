// Downloads and checks a 100 MiB executable from a loopback HTTPS server the
// way the self-update does (streamed to its file, SHA-256 while it arrives,
// length and checksum checked) and compares the time with `curl -o` followed
// by `sha256sum` on the same address in the same run. Target: ratio <= 1.2.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bench/ratio_reporter.h"
#include "core/digest.h"
#include "src/net/http.h"
#include "src/update/download.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// 100 << 20 is 100 × 1,048,576 = 104,857,600 bytes. That is exactly 100 copies of the 1 MiB block,
// so the digest loop covers the whole body with no partial block.
constexpr std::size_t body_size = 100u << 20;

// Built once through server(). It holds the temporary directory with the generated key and
// certificate, the listening thread, the chosen loopback port and the hex SHA-256 expected for the
// served body.
struct Server {
  fs::path dir;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  std::string sha256;

  Server() {
    // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array rather than
    // a string literal.
    char tmpl[] = "/tmp/tarnwick-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    const auto made = std::system(
        fmt::format("cd {} && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                    "-keyout key.pem -out cert.pem -days 1 -subj /CN=127.0.0.1 "
                    "-addext subjectAltName=IP:127.0.0.1 2>/dev/null",
                    dir.string())
            .c_str());
    if (made != 0) std::abort();
    // A function-local static, so the content-provider lambda can reach it without capturing
    // anything. It is built once, on first construction.
    static const std::string block = [] {
      std::string b(1 << 20, '\0');
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + (i >> 9));
      return b;
    }();
    core::Sha256 digest;
    for (std::size_t i = 0; i < body_size / block.size(); ++i) digest.update(block);
    sha256 = digest.finish_hex();
    server = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    server->Get("/tarnwick", [](const httplib::Request&, httplib::Response& res) {
      // The body is streamed from the single block rather than held in memory. Each call starts at
      // offset modulo the block size and writes at most up to the block's end. Example: offset 1.5
      // MiB gives at = 524,288, so at most 524,288 bytes are written, ending on the next block
      // boundary.
      res.set_content_provider(body_size, "application/octet-stream",
                               [](size_t offset, size_t length, httplib::DataSink& sink) {
                                 const auto at = offset % block.size();
                                 return sink.write(block.data() + at, std::min(length, block.size() - at));
                               });
    });
    // Binding asks for any free port on 127.0.0.1. The thread then only runs the accept loop, and
    // the wait below makes url() usable as soon as the constructor returns.
    port = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() must come before join(), because listen_after_bind blocks until the server is stopped.
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Server() {
    server->stop();
    thread.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string url() const { return fmt::format("https://127.0.0.1:{}/tarnwick", port); }
};

// Both benchmarks call this before their timed loop, so certificate generation and hashing are
// never measured.
Server& server() {
  static Server s;
  return s;
}

void BM_Ours(benchmark::State& state) {
  auto settings = net::http_client_builder();
  // The client's CA file is the generated certificate, so the TLS handshake with the self-signed
  // server can verify.
  settings.ca_file = server().dir / "cert.pem";
  WebClientSlot client = *net::build_http_client(settings);
  const auto target = server().dir / "ours";
  for (auto _ : state) {
    // Every iteration fetches to the same target with the expected digest and length. An error
    // stops the timing loop with the returned message.
    auto got = fetch_newer_release(client, server().url(), server().sha256, body_size, target, {});
    if (!got) state.SkipWithError(got.error().c_str());
  }
}

void BM_CurlSha256sum(benchmark::State& state) {
  const auto file = server().dir / "curl";
  // `&&` runs sha256sum only after curl succeeds, and its output is discarded so that only the
  // hashing is paid for.
  const auto command = fmt::format("curl -s --cacert {} -o {} {} && sha256sum {} > /dev/null",
                                   (server().dir / "cert.pem").string(), file.string(), server().url(), file.string());
  time_command(state, command, "curl or sha256sum failed");
}

BENCHMARK(BM_CurlSha256sum)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratio(reporter, "BM_Ours", "BM_CurlSha256sum", "Self-update download and check, ours / curl + sha256sum",
              1.2);
  return 0;
}
