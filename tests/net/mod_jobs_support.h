/*
 * Builds release bytes with the `zip` tool around a written MPQ, records what a job body sends,
 * serves that release and numbered files from a loopback test server that counts requests per
 * path, lays out a small client folder, and runs page tasks on a real runtime. The tests hand
 * ReleaseServer::access() and Steps::sender() to the code under test, then check the recorded
 * steps and the per-path hit counts.
 */
#pragma once
// What the mod job tests share: a fixture client, a loopback server serving
// a release made by `zip` around a StormLib-written MPQ (also behind a
// GitHub-style redirect), and a runner for the page's tasks.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/clients/identity.h"
#include "core/digest.h"
#include "core/mods/list.h"
#include "src/mods/job.h"
#include "src/mods/release_downloads.h"
#include "src/mods/state.h"
#include "tests/core/mpq_fixtures.h"
#include "tests/net/server.h"
#include "tests/support.h"
#include "toolkit/executor.h"
#include "toolkit/mailbox.h"
#include "toolkit/runtime.h"

namespace mod_jobs_tests {

namespace fs = std::filesystem;
using namespace tarnwick;

inline std::string run_zip(const fs::path& folder) {
  // Runs inside the folder so member paths are relative to it, and writes the archive beside the
  // folder, where it is read and deleted; a non-zero exit marks the test failed without stopping
  // it.
  const auto cmd = "cd '" + folder.string() + "' && zip -qr ../release.zip .";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  auto bytes = tests::slurp(folder.parent_path() / "release.zip");
  fs::remove(folder.parent_path() / "release.zip");
  return bytes;
}

// A zip of the members, by their paths inside it.
inline std::string make_zip(const std::map<std::string, std::string>& members) {
  tests::TempDir dir;
  const fs::path root = dir.path / "content";
  for (const auto& [path, bytes] : members) {
    // Parent folders come first, so nested paths such as Data/patch-x.MPQ can be written.
    fs::create_directories((root / path).parent_path());
    tests::spit(root / path, bytes);
  }
  return run_zip(root);
}

inline std::string make_mpq() {
  tests::TempDir dir;
  const auto path = dir.path / "patch-x.MPQ";
  // One member of 500 sample bytes; no returned error means the write worked.
  EXPECT_EQ(tarnwick::mpq_test::write_mpq(path, {{"Interface\\Glues\\Logo.blp", tarnwick::mpq_test::sample_bytes(500, 7)}}),
            std::nullopt);
  return tests::slurp(path);
}

// Collects what a job body sends.
struct Steps {
  std::mutex mutex;
  std::vector<ModJobStep> items;
  ModJobSender sender() {
    return ModJobSender([this](ModJobStep step) {
      // The lock covers pushes only; received() and items are read without it, so read them after
      // the job body has returned.
      std::lock_guard lock(mutex);
      items.push_back(std::move(step));
    });
  }
  std::vector<std::uint64_t> received() {
    std::vector<std::uint64_t> out;
    for (const auto& s : items) {
      // Keeps the received counts of Downloading steps in order and skips every other kind.
      if (auto* d = std::get_if<mod_step::Downloading>(&s)) out.push_back(d->received);
    }
    return out;
  }
};

// The server and the release it serves.
struct ReleaseServer {
  tests::TestServer tls;
  // Declared before zip, whose initializer reads mpq and setup; moving them below it would read
  // them before they are built.
  std::string mpq = make_mpq();
  std::string setup = "MZ a setup program";
  std::string zip = make_zip({{"Data/patch-x.MPQ", mpq}, {"setup.exe", setup}});
  std::map<std::string, int> hits;
  std::mutex mutex;
  // client follows redirects; redirect_free does not and goes into the GitHub credentials.
  net::HttpClient client;
  net::HttpClient redirect_free;

  static constexpr const char* RELEASE = "https://github.com/owner/hd/releases/download/1.0/hd.zip";

  ReleaseServer() {
    auto& s = tls.server();
    // Handlers run on the server's threads, hence the lock around the shared count.
    auto count = [this](const httplib::Request& req) {
      std::lock_guard lock(mutex);
      ++hits[req.path];
    };
    s.Get("/owner/hd/releases/download/1.0/hd.zip", [count](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_redirect("https://objects.githubusercontent.com/release/hd.zip");
    });
    s.Get("/release/hd.zip", [this, count](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_content(zip, "application/zip");
    });
    // Serves N 'f' bytes followed by the request path, so /file/10 answers 18 bytes and no two
    // files match.
    s.Get(R"(/file/(\d+))", [count](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_content(std::string(std::stoul(req.matches[1]), 'f') + req.path, "application/octet-stream");
    });
    s.Get("/missing", [count](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.status = 404;
    });
    tls.start();
    // The clients are built after start(); the dereference assumes building succeeded.
    client = *net::build_http_client(tests::loopback_settings(net::http_client_builder(), tls));
    redirect_free = *net::build_http_client(tests::loopback_settings(net::http_client_builder_without_redirects(), tls));
  }
  int hit(const std::string& path) {
    std::lock_guard lock(mutex);
    // operator[] inserts zero for a path never requested, so such a path reads 0.
    return hits[path];
  }
  ReleaseAccess access(bool token = false) {
    ReleaseAccess a{client, std::nullopt, std::nullopt};
    // Without a token both optional parts stay empty.
    if (token) a.download_access = net::GitHubCredentials{"t0ken", net::github_origins(), redirect_free};
    return a;
  }
  core::mods::Mod mod(std::vector<core::mods::Step> setup_steps = {}) {
    core::mods::Mod m;
    m.id = "hd";
    m.name = "HD Textures";
    core::mods::Release r;
    r.version = "1.0";
    r.url = RELEASE;
    // Each zip member is listed with the SHA-256 hex of the bytes the zip holds.
    r.files = {{"Data/patch-x.MPQ", core::sha256_hex(mpq)}, {"setup.exe", core::sha256_hex(setup)}};
    r.setup = std::move(setup_steps);
    m.releases = {r};
    return m;
  }
};

// A client folder with an English language folder.
struct Client {
  tests::TempDir dir;
  core::ClientIdentity identity;
  Client() {
    fs::create_directories(dir.path / "Data" / "enUS");
    fs::create_directories(dir.path / "WTF");
    // The config names enUS, matching the Data/enUS folder and the identity's locale.
    tests::spit(dir.path / "WTF" / "Config.wtf", "SET locale \"enUS\"\r\n");
    tests::spit(dir.path / "Wow.exe", "MZ");
    identity.folder = dir.path;
    identity.exe = dir.path / "Wow.exe";
    identity.locale = core::Locale::enUS;
  }
};

// Runs page tasks on a real runtime and collects their messages.
struct TaskRunner {
  // value() throws if the runtime fails to start.
  std::unique_ptr<toolkit::Runtime> runtime = toolkit::Runtime::start().value();
  std::shared_ptr<toolkit::Mailbox> box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor{*runtime, box};
  ~TaskRunner() {
    // The mailbox closes before the runtime shuts down.
    box->close();
    runtime->shutdown();
  }
  // Every message until one that `last` accepts, or the time is up.
  template <class Last>
  std::vector<ModsMessage> run(toolkit::Task<ModsMessage> task, Last last,
                               std::chrono::seconds limit = std::chrono::seconds(20)) {
    executor.run(std::move(task).into_core());
    std::vector<ModsMessage> out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls every 10 ms, keeping only AnyMessage letters as ModsMessage. On the first one `last`
    // accepts it returns, dropping any later letters of the same drain; otherwise it returns
    // whatever came by the deadline.
    while (std::chrono::steady_clock::now() < deadline) {
      box->wait_for(std::chrono::milliseconds(10));
      for (auto& letter : box->drain()) {
        if (auto* m = std::get_if<toolkit::AnyMessage>(&letter)) {
          out.push_back(std::move(*m).take<ModsMessage>());
          if (last(out.back())) return out;
        }
      }
    }
    return out;
  }
};

}  // namespace mod_jobs_tests
