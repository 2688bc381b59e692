/*
 * Tests download_addon_archive against loopback servers: a TLS server whose routes give a
 * redirect, error statuses, a declared body size, and slow chunked bodies, plus a plain-HTTP
 * server for an undeclared body past the size limit. The Downloads fixture starts both servers,
 * builds a main client and a client without redirects for signed-in jobs, and creates an empty
 * AddOns folder. job() fills an ArchiveDownload with a github download of the single folder
 * MyAddon and a fresh cancel flag. Each test runs a job, collects the InstallStage callbacks, and
 * checks the result: installed folder names, an error string, or ArchiveCancelled.
 */
#include "src/net/archive_download.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "tests/net/server.h"
#include "tests/support.h"

using namespace tarnwick;
using namespace tarnwick::net;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// An addon zip made by the zip tool: MyAddon/MyAddon.toc and a Lua file.
std::string addon_zip() {
  // The static is built once per process, so every route and every size check compares against the
  // same bytes; the temporary folder is removed once the bytes are read.
  static const std::string bytes = [] {
    tests::TempDir dir;
    fs::create_directories(dir.path / "MyAddon");
    tests::spit(dir.path / "MyAddon" / "MyAddon.toc", "## Interface: 30300\n## Title: My Addon\nMyAddon.lua\n");
    tests::spit(dir.path / "MyAddon" / "MyAddon.lua", "print('hi')\n");
    const auto cmd = "cd " + dir.path.string() + " && zip -qr addon.zip MyAddon";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return tests::slurp(dir.path / "addon.zip");
  }();
  return bytes;
}

struct Downloads {
  tests::TestServer tls;
  tests::TestServer plain{false};
  tests::TempDir client;
  // `main` follows redirects; `redirect_free` is handed only to signed-in jobs, inside their
  // credentials.
  HttpClient main;
  HttpClient redirect_free;

  Downloads() {
    auto& s = tls.server();
    s.Get("/owner/addon/archive.zip", [](const httplib::Request&, httplib::Response& res) {
      // The redirect leaves for another host, yet the loopback settings bring it back to this
      // server, so each download run makes two requests here.
      res.set_redirect("https://codeload.github.com/owner/addon/zip");
    });
    s.Get("/owner/addon/zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(addon_zip(), "application/zip");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/limited", [](const httplib::Request&, httplib::Response& res) { res.status = 429; });
    s.Get("/forbidden", [](const httplib::Request&, httplib::Response& res) {
      res.status = 403;
      res.set_header("x-ratelimit-remaining", "0");
    });
    s.Get(R"(/declared/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The path number becomes the declared Content-Length, for example 536870913, one byte past
      // 512 MiB; the body itself is zeros written in pieces of at most 64 KiB.
      const auto length = std::stoull(req.matches[1]);
      res.set_content_provider(length, "application/zip", [](size_t, size_t length, httplib::DataSink& sink) {
        const std::string zeros(std::min<size_t>(length, 65536), '\0');
        return sink.write(zeros.data(), zeros.size());
      });
    });
    // 100,000 bytes in 16 KiB chunks, a little apart.
    s.Get("/chunks", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // 100,000 bytes in 16,384-byte pieces makes six full pieces and one of 1,696; after four
        // pieces the count is exactly 65,536, the only progress report after 0 that the test
        // expects.
        if (offset >= 100'000) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(5ms);
        const std::string part(std::min<size_t>(16'384, 100'000 - offset), 'x');
        return sink.write(part.data(), part.size());
      });
    });
    s.Get("/zip-chunks", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/zip", [](size_t offset, httplib::DataSink& sink) {
        const auto& zip = addon_zip();
        if (offset >= zip.size()) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(5ms);
        // Sends the shared zip in pieces of 256 bytes, 5 ms apart, so the download runs long
        // enough for a cancel to land while the body is still arriving.
        const auto n = std::min<size_t>(256, zip.size() - offset);
        return sink.write(zip.data() + offset, n);
      });
    });
    // An undeclared body one byte past 512 MiB, on plain http for speed.
    plain.server().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/zip", [](size_t offset, httplib::DataSink& sink) {
        static const std::string block(1 << 20, 'z');
        // With 1 MiB blocks and a 512 MiB limit, 512 full writes reach the limit, the next write
        // is capped to 1 byte, and the body ends at exactly limit + 1 bytes.
        if (offset > archive_size_limit) {
          sink.done();
          return true;
        }
        return sink.write(block.data(), std::min<size_t>(block.size(), archive_size_limit + 1 - offset));
      });
    });
    tls.start();
    plain.start();
    // Both clients are dereferenced, so both builds are expected to succeed.
    main = *build_http_client(tests::loopback_settings(http_client_builder(), tls, &plain));
    redirect_free = *build_http_client(tests::loopback_settings(http_client_builder_without_redirects(), tls, &plain));
    fs::create_directories(client.path / "Interface" / "AddOns");
  }

  // signed_in adds GitHub credentials with the token "tok" and the redirect-free client; "GitHub"
  // as the source name is the prefix every error test expects.
  ArchiveDownload job(std::string url, bool signed_in = false) {
    ArchiveDownload j;
    j.download = core::Download{"github", "My Addon", std::move(url), std::nullopt, {{"MyAddon", std::nullopt}}};
    j.source_name = "GitHub";
    j.client = client.path;
    j.main_client = main;
    if (signed_in) j.credentials = GitHubCredentials{"tok", github_origins(), redirect_free};
    // Each job gets its own cancel flag, so cancelling one job leaves jobs made later untouched.
    j.cancel = std::make_shared<std::atomic<bool>>(false);
    return j;
  }

  // Returns the bare names of the entries in AddOns, used to check what an install left there.
  std::vector<fs::path> addons() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(client.path / "Interface" / "AddOns")) out.push_back(e.path().filename());
    return out;
  }
};

// Gives "(no error)" for a success or a cancel, so a failed check still prints something readable.
std::string error_of(const ArchiveDownloadResult& r) {
  const auto* e = std::get_if<std::string>(&r);
  return e ? *e : "(no error)";
}

}  // namespace

TEST(ArchiveDownload, DownloadsAndInstallsWithItsMarker) {
  Downloads d;
  // Both runs share one fixture, so the signed-in run installs over the first run's MyAddon.
  for (const bool signed_in : {false, true}) {
    std::vector<InstallStage> stages;
    const auto result = download_addon_archive(d.job("https://github.com/owner/addon/archive.zip", signed_in),
                                               [&](InstallStage s) { stages.push_back(std::move(s)); });
    ASSERT_EQ(std::get_if<std::vector<std::string>>(&result) ? 0 : 1, 0) << error_of(result);
    EXPECT_EQ(std::get<std::vector<std::string>>(result), std::vector<std::string>{"MyAddon"});
    const auto size = addon_zip().size();
    // One Downloading stage, starting at 0 and carrying the archive's full size as its total, then
    // Installing.
    EXPECT_EQ(stages, (std::vector<InstallStage>{InstallStage::Downloading{"GitHub", 0, size}, InstallStage::Installing{}}));
    EXPECT_EQ(d.addons(), std::vector<fs::path>{"MyAddon"});
    const auto marker = tests::slurp(d.client.path / "Interface" / "AddOns" / "MyAddon" / ".tarnwick.toml");
    EXPECT_NE(marker.find("https://github.com/owner/addon/archive.zip"), std::string::npos) << marker;
  }
  // Four requests in all: each run makes the archive request and then follows the redirect. The
  // unsigned run sends no authorization, and the signed-in run sends the token on both requests,
  // the redirected one included.
  const auto seen = d.tls.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].authorization, "");
  EXPECT_EQ(seen[2].authorization, "Bearer tok");
  EXPECT_EQ(seen[3].authorization, "Bearer tok");
}

TEST(ArchiveDownload, ProgressAtMostEvery64KiBAndNoFinalCount) {
  Downloads d;
  std::vector<InstallStage> stages;
  const auto result = download_addon_archive(d.job("https://example.org/chunks"), [&](InstallStage s) { stages.push_back(s); });
  // No final count at 100,000 is reported, and the undeclared length leaves the total empty.
  EXPECT_EQ(stages, (std::vector<InstallStage>{InstallStage::Downloading{"GitHub", 0, std::nullopt},
                                              InstallStage::Downloading{"GitHub", 65'536, std::nullopt},
                                              InstallStage::Installing{}}));
  // Not an archive: the archive error, and no staging folder is left.
  EXPECT_TRUE(error_of(result).starts_with("GitHub: ")) << error_of(result);
  EXPECT_TRUE(d.addons().empty());
}

TEST(ArchiveDownload, FailuresCarryTheSourceName) {
  Downloads d;
  const struct {
    std::string url;
    bool signed_in;
    std::string text;
  } cases[] = {
      {"https://example.org/missing", false, "GitHub: HTTP status client error (404 Not Found) for url (https://example.org/missing)"},
      {"https://github.com/forbidden", false,
       "GitHub: GitHub is limiting downloads without an account. Try again later, or sign in to GitHub under Settings."},
      {"https://github.com/forbidden", true, "GitHub: GitHub is limiting downloads right now. Try again later."},
      {"https://gitlab.com/limited", false, "GitHub: GitLab is limiting downloads right now. Try again in a minute."},
      {"https://www.gitlab.com/limited", false, "GitHub: GitLab is limiting downloads right now. Try again in a minute."},
      {"https://storage.example.net/limited", false,
       "GitHub: HTTP status client error (429 Too Many Requests) for url (https://storage.example.net/limited)"},
      {"https://example.org/declared/536870913", false, "GitHub: the archive is 512.0 MB, more than the launcher downloads"},
      {"not an address", false, "GitHub: builder error: relative URL without a base"},
      {"not an address", true, "GitHub: not an address is no address: relative URL without a base"},
  };
  for (const auto& c : cases) {
    std::vector<InstallStage> stages;
    const auto result = download_addon_archive(d.job(c.url, c.signed_in), [&](InstallStage s) { stages.push_back(s); });
    EXPECT_EQ(error_of(result), c.text) << c.url;
    // Each of these failures comes before any Downloading stage is reported.
    EXPECT_TRUE(stages.empty()) << c.url;
  }
  auto missing_client = d.job("https://example.org/missing");
  // A main client that failed to build is reported with the same source-name prefix.
  missing_client.main_client = std::unexpected(std::string("builder error: no TLS"));
  EXPECT_EQ(error_of(download_addon_archive(missing_client, [](InstallStage) {})), "GitHub: builder error: no TLS");
}

TEST(ArchiveDownload, TheSizeLimit) {
  Downloads d;
  // Exactly 512 MiB declared goes on to the body (called off there).
  auto exact = d.job("https://example.org/declared/536870912");
  std::vector<InstallStage> stages;
  auto result = download_addon_archive(exact, [&](InstallStage s) {
    stages.push_back(s);
    // Cancels at the first stage, so the body is never read in full.
    std::const_pointer_cast<std::atomic<bool>>(exact.cancel)->store(true);
  });
  EXPECT_TRUE(std::holds_alternative<ArchiveCancelled>(result)) << error_of(result);
  // A declared size of exactly the limit is allowed through: the first stage carries 536,870,912
  // as its total.
  EXPECT_EQ(stages, std::vector<InstallStage>{(InstallStage::Downloading{"GitHub", 0, 536'870'912})});

  result = download_addon_archive(d.job("http://example.org/endless"), [](InstallStage) {});
  // Without a declared size the limit is found while reading, and the message differs from the
  // declared case.
  EXPECT_EQ(error_of(result), "GitHub: the archive is more than 512.0 MB, which the launcher doesn't download");
}

TEST(ArchiveDownload, CancelWhileDownloadingAndAfter) {
  Downloads d;
  auto job = d.job("https://example.org/zip-chunks");
  auto cancel = std::const_pointer_cast<std::atomic<bool>>(job.cancel);
  // Sets the flag 30 ms in, while the pieces are still arriving; the jthread joins at the end of
  // the test.
  std::jthread canceller([&] {
    std::this_thread::sleep_for(30ms);
    cancel->store(true);
  });
  auto result = download_addon_archive(job, [](InstallStage) {});
  EXPECT_TRUE(std::holds_alternative<ArchiveCancelled>(result)) << error_of(result);
  EXPECT_TRUE(d.addons().empty());

  // Once Installing is sent the install runs to its end.
  job = d.job("https://example.org/zip-chunks");
  cancel = std::const_pointer_cast<std::atomic<bool>>(job.cancel);
  // The flag is set only once Installing arrives; the install still finishes and MyAddon is
  // installed.
  result = download_addon_archive(job, [&](InstallStage s) {
    if (std::holds_alternative<InstallStage::Installing>(s.value)) cancel->store(true);
  });
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(result)) << error_of(result);
  EXPECT_EQ(d.addons(), std::vector<fs::path>{"MyAddon"});
}
