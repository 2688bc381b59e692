// The self-update against a loopback HTTPS server: the manifest, the check,
// the download with its checks, and the handler's transitions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/digest.h"
#include "src/replace.h"
#include "src/update/download.h"
#include "src/update/state.h"
#include "tests/net/env.h"
#include "tests/app/log_capture.h"
#include "tests/net/server.h"
#include "tests/support.h"
#include "tests/toolkit/helpers.h"
#include "toolkit/executor.h"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// True when any captured log line contains the text as a substring.
bool logged(const std::vector<std::string>& lines, std::string_view text) {
  return std::ranges::any_of(lines, [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A release host at https://example.org (and its plain twin on port 80)
// serving the manifests and bodies a test puts in.
struct ReleaseHost {
  tests::TestServer tls;
  tests::TestServer plain{false};
  std::map<std::string, std::string> files;
  // Holds either a built client or an error text, as the std::unexpected values passed elsewhere
  // show.
  WebClientSlot client;

  // Both servers get the same three routes before starting. /file/ serves from files or answers
  // 404, /moved/ redirects to the https file, and /to-plain/ redirects to the http one. The
  // handlers capture this, so the host must stay where it was built while its servers run.
  explicit ReleaseHost(std::map<std::string, std::string> served) : files(std::move(served)) {
    for (auto* server : {&tls, &plain}) {
      server->server().Get(R"(/file/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        auto it = files.find(req.matches[1]);
        if (it == files.end()) res.status = 404;
        else res.set_content(it->second, "application/octet-stream");
      });
      server->server().Get(R"(/moved/(.*))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("https://example.org/file/" + std::string(req.matches[1]));
      });
      server->server().Get(R"(/to-plain/(.*))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("http://example.org/file/" + std::string(req.matches[1]));
      });
      server->start();
    }
    // The client comes from loopback_settings given both servers, and every test reaches them
    // through example.org addresses.
    client = *net::build_http_client(tests::loopback_settings(net::http_client_builder(), tls, &plain));
  }
};

// Doubled braces are literal braces in fmt, so manifest("2.3.0", "") gives {"version": "2.3.0",
// "binaries": {}}.
std::string manifest(std::string_view version, std::string_view binaries) {
  return fmt::format(R"({{"version": "{}", "binaries": {{{}}}}})", version, binaries);
}

}  // namespace

// Components compare as numbers, so 2.10.0 beats 2.9.0. Extra components, even zero ones, make a
// version newer, while a shorter equal one does not. A suffix counts only when the numbers are
// already greater. A single leading '+' is allowed. Leading zeros, letters, spaces, empty or
// trailing parts, a bad current version, and twenty nines are all not newer. Twenty nines overflow
// 64 bits, while 18446744073709551615 still fits.
TEST(UpdateVersion, IsNewerVersionTable) {
  struct Case {
    std::string candidate, current;
    bool newer;
  };
  for (const auto& c : std::vector<Case>{
           {"2.3.0", "2.2.0", true},          {"2.2.0", "2.2.0", false},       {"2.10.0", "2.9.0", true},
           {"2.2", "2.2.0", false},           {"2.2.0.1", "2.2.0", true},      {"2.2.0.0", "2.2.0", true},
           {"2.3.0-beta.1", "2.2.0", true},   {"2.2.0-rc1", "2.2.0", false},   {"02.2.0", "2.2.0", false},
           {"+3", "2.2.0", true},             {"V2.3.0", "2.2.0", false},      {"2..3", "2.2.0", false},
           {"", "2.2.0", false},              {"2.3.x", "2.2.0", false},       {std::string(20, '9'), "2.2.0", false},
           {"3", "x", false},                 {"18446744073709551615", "2", true}, {"+", "1", false},
           {"++3", "2", false},               {" 3", "2", false},              {"3.", "2", false},
       }) {
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
  }
}

// Unknown fields such as notes and extra are ignored and field order does not matter. The repeated
// platform key keeps its second value, and a size of the largest 64-bit value is kept exactly.
TEST(UpdateManifest, ReadsByNameAndKeepsTheLaterOfTwoKeys) {
  auto release = read_release(
      R"( {"notes": "x", "binaries": {"linux-x86_64": {"url": "https://a/1", "sha256": "AB", "size": 1, "extra": [1]},
          "linux-x86_64": {"url": "https://a/2", "sha256": "cd", "size": 18446744073709551615}}, "version": "2.3.0"} )");
  ASSERT_TRUE(release) << release.error().text();
  EXPECT_EQ(release->version, "2.3.0");
  ASSERT_EQ(release->binaries.size(), 1u);
  EXPECT_EQ(release->binaries.at("linux-x86_64"), (Binary{"https://a/2", "cd", 18446744073709551615ull}));

  // An empty binaries map is a valid release with no executables.
  auto empty = read_release(R"({"version": "2.3.0", "binaries": {}})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->binaries.empty());
}

// Each case only checks that the expected text appears in the error. In the first, column 20 is
// the closing brace of {"version": "2.3.0"}, where binaries is found missing. For the duplicate,
// column 26 is the last character of the second "version" key.
TEST(UpdateManifest, FailuresCarryTheReadersTextAndPosition) {
  const std::string good_binary = R"({"url": "https://a", "sha256": "00", "size": 1})";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"version": "2.3.0"})", "missing field `binaries` at line 1 column 20"},
      {R"({"binaries": {}})", "missing field `version` at line 1 column 16"},
      {R"({"version": "1", "version": "2", "binaries": {}})", "duplicate field `version` at line 1 column 26"},
      {R"({"version": "1", "binaries": {"k": {"url": "u", "sha256": "s", "size": -1}}})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"version": "1", "binaries": {"k": {"url": "u", "sha256": "s", "size": 1.5}}})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"version": "1", "binaries": {"k": {"url": "u", "sha256": "s"}}})", "missing field `size`"},
      {R"({"version": "1", "binaries": []})", "invalid type: sequence, expected a map"},
      {R"({"version": "1", "binaries": {}} x)", "trailing characters at line 1 column 34"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"version\": \"1\",\n \"binaries\": {\"k\": " + good_binary + ", \"j\": 5}}", "at line 2 column"},
  };
  for (const auto& [bytes, text] : cases) {
    auto release = read_release(bytes);
    ASSERT_FALSE(release) << bytes;
    EXPECT_NE(release.error().text().find(text), std::string::npos) << bytes << ": " << release.error().text();
  }
}

TEST(UpdateCheck, FindsANewerVersionAndThisPlatformsExecutable) {
  const std::string binary = R"({"url": "https://example.org/file/t", "sha256": "ab", "size": 3})";
  // newer.json lists two platforms and linux-x86_64 is the entry expected to be chosen. empty.json
  // lists none, case.json differs only in letter case, same.json repeats the running 2.2.0, and
  // bad.json lacks binaries.
  ReleaseHost host({
      {"newer.json", manifest("2.3.0", R"("windows-x86_64": {"url": "w", "sha256": "", "size": 0}, "linux-x86_64": )" + binary)},
      {"empty.json", manifest("2.3.0", "")},
      {"case.json", manifest("2.3.0", R"("Linux-x86_64": )" + binary)},
      {"same.json", manifest("2.2.0", R"("linux-x86_64": )" + binary)},
      {"bad.json", R"({"version": "2.3.0"})"},
  });
  tests::LogCapture log("trace");
  EXPECT_EQ(find_newer_release(host.client, "https://example.org/file/newer.json"),
            (NewerRelease{"2.3.0", Binary{"https://example.org/file/t", "ab", 3}}));
  EXPECT_TRUE(logged(log.all(), "Version 2.3.0 is published; this is 2.2.0"));
  // A redirect to the manifest's new place is followed.
  EXPECT_TRUE(find_newer_release(host.client, "https://example.org/moved/newer.json"));

  // A newer version with no executable for this platform still counts as newer, but carries no
  // binary.
  EXPECT_EQ(find_newer_release(host.client, "https://example.org/file/empty.json"), (NewerRelease{"2.3.0", {}}));
  EXPECT_TRUE(logged(log.all(), "Version 2.3.0 is published, not for this platform; this is 2.2.0"));
  // Platform keys are matched with their exact letter case, so "Linux-x86_64" yields no binary.
  EXPECT_EQ(find_newer_release(host.client, "https://example.org/file/case.json"), (NewerRelease{"2.3.0", {}}));

  EXPECT_FALSE(find_newer_release(host.client, "https://example.org/file/same.json"));
  EXPECT_TRUE(logged(log.all(), "No newer version: 2.2.0 is published, this is 2.2.0"));
  EXPECT_FALSE(find_newer_release(host.client, "https://example.org/file/bad.json"));
  EXPECT_TRUE(logged(log.all(), "Could not check for a newer version: https://example.org/file/bad.json: "
                                "missing field `binaries` at line 1 column 20"));
  // none.json is not served, so the 404 ends the check with a log line and no result.
  EXPECT_FALSE(find_newer_release(host.client, "https://example.org/file/none.json"));
  EXPECT_TRUE(logged(log.all(), "404 Not Found"));
  // An errored client slot makes the check fail and logs that slot's own text.
  EXPECT_FALSE(find_newer_release(std::unexpected(std::string("no TLS today")), "https://example.org/file/newer.json"));
  EXPECT_TRUE(logged(log.all(), "Could not check for a newer version: no TLS today"));
}

// A plain http address is refused outright, and an https address redirecting to http is refused at
// the redirect. The plain server's empty request log proves neither reached it.
TEST(UpdateCheck, OnlyHttpsIsAskedAndTheVariableIsTakenAsGiven) {
  ReleaseHost host({{"newer.json", manifest("9", R"("linux-x86_64": {"url": "u", "sha256": "", "size": 0})")}});
  tests::LogCapture log("trace");
  EXPECT_FALSE(find_newer_release(host.client, "http://example.org/file/newer.json"));
  EXPECT_FALSE(find_newer_release(host.client, "https://example.org/to-plain/newer.json"));
  EXPECT_TRUE(host.plain.seen().empty()) << "nothing is fetched over plain http";
  EXPECT_TRUE(logged(log.all(), "only https addresses are taken"));
  EXPECT_TRUE(logged(log.all(), "which is not https"));

  tests::EnvGuard env;
  env.unset("TARNWICK_RELEASE");
  // With TARNWICK_RELEASE unset, the default address is used.
  EXPECT_EQ(release_address(), DEFAULT_RELEASE_ADDRESS);
  env.set("TARNWICK_RELEASE", "");
  // An empty value is taken as given, not replaced by the default.
  EXPECT_EQ(release_address(), "");
  // Counting lines first shows that checking against the empty address logs something new, the
  // builder error.
  const auto before = log.all().size();
  EXPECT_FALSE(find_newer_release(host.client, release_address()));
  ASSERT_GT(log.all().size(), before);
  EXPECT_TRUE(logged(log.all(), "Could not check for a newer version: builder error"));
  env.set("TARNWICK_RELEASE", "https://example.org/file/newer.json");
  EXPECT_EQ(release_address(), "https://example.org/file/newer.json");
}

namespace {

// Gathers a download's result and every received count that the progress callback reported.
struct Fetch {
  std::expected<fs::path, std::string> result;
  std::vector<std::uint64_t> progress;
};

struct Downloads : ::testing::Test {
  tests::TempDir dir;
  tests::EnvGuard env;
  fs::path target;
  // XDG_DATA_HOME is pointed at the temporary directory before target is computed from
  // update_folder.
  void SetUp() override {
    env.set("XDG_DATA_HOME", dir.path.string());
    target = update_folder() / downloaded_file_name("2.3.0");
  }
  Fetch fetch(ReleaseHost& host, const std::string& url, const std::string& sha256, std::uint64_t size) {
    // The result starts as an empty error only so that f exists before the call. The callback
    // captures f by reference and appends each count.
    Fetch f{std::unexpected(std::string()), {}};
    f.result = fetch_newer_release(host.client, url, sha256, size, target,
                                   [&](std::uint64_t received) { f.progress.push_back(received); });
    return f;
  }
};

}  // namespace

// The step is 262,144 bytes (256 KiB). An exact body gives one report, one byte short gives none,
// and 3×256 KiB+5 gives three. An empty body gives none.
TEST_F(Downloads, ProgressComesAtEvery256KiBAndTheCheckedFileIsRunnable) {
  const std::string exact(262'144, 'a'), short_of(262'143, 'b'), long_body(3 * 262'144 + 5, 'c'), none;
  ReleaseHost host({{"exact", exact}, {"short", short_of}, {"long", long_body}, {"empty", ""}});
  struct Case {
    std::string name;
    const std::string& body;
    std::string sha256;
    std::vector<std::uint64_t> progress;
  };
  for (const Case& c : std::vector<Case>{
           {"exact", exact, core::sha256_hex(exact), {262'144}},
           {"short", short_of, core::sha256_hex(short_of), {}},
           {"long", long_body, core::sha256_hex(long_body), {262'144, 524'288, 786'432}},
           {"empty", none, core::sha256_hex(""), {}},
       }) {
    auto got = fetch(host, "https://example.org/file/" + c.name, c.sha256, c.body.size());
    ASSERT_TRUE(got.result) << c.name << ": " << got.result.error();
    EXPECT_EQ(*got.result, target);
    // Chunk sizes are the client's: each report lies within its step.
    ASSERT_EQ(got.progress.size(), c.progress.size()) << c.name;
    // Chunk boundaries are the client's, so report k must lie in [k×256 KiB, (k+1)×256 KiB).
    for (std::size_t i = 0; i < c.progress.size(); ++i) {
      EXPECT_GE(got.progress[i], c.progress[i]);
      EXPECT_LT(got.progress[i], c.progress[i] + 262'144);
    }
    EXPECT_EQ(tests::slurp(target), c.body);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // All three execute bits, for owner, group and others, must be set on the finished file.
    EXPECT_EQ(st.st_mode & 0111, 0111u) << c.name;
  }
  // An upper-case checksum is the same checksum.
  std::string upper = core::sha256_hex(exact);
  std::ranges::transform(upper, upper.begin(), ::toupper);
  // Also sends the fetch through /moved/, so a redirect to https is followed.
  EXPECT_TRUE(fetch(host, "https://example.org/moved/exact", upper, exact.size()).result);
}

// Each case must fail with its text and leave no file at target. Sizes off by one either way fail,
// a trailing space or newline on the checksum is not trimmed, and plain http is refused both
// directly and after a redirect.
TEST_F(Downloads, EveryFailureLeavesNoFile) {
  const std::string body(1000, 'x');
  const std::string sha = core::sha256_hex(body);
  ReleaseHost host({{"body", body}});
  struct Case {
    std::string url, sha256;
    std::uint64_t size;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"https://example.org/file/body", sha, 999, "1000 bytes came of 999"},
           {"https://example.org/file/body", sha, 1001, "1000 bytes came of 1001"},
           {"https://example.org/file/body", sha + " ", 1000, "its checksum isn't the published one"},
           {"https://example.org/file/body", sha + "\n", 1000, "its checksum isn't the published one"},
           {"https://example.org/file/body", core::sha256_hex("y"), 1000, "its checksum isn't the published one"},
           {"https://example.org/file/gone", sha, 1000, "404 Not Found"},
           {"http://example.org/file/body", sha, 1000, "only https addresses are taken"},
           {"https://example.org/to-plain/body", sha, 1000, "which is not https"},
       }) {
    auto got = fetch(host, c.url, c.sha256, c.size);
    ASSERT_FALSE(got.result) << c.url;
    EXPECT_NE(got.result.error().find(c.text), std::string::npos) << got.result.error();
    EXPECT_FALSE(fs::exists(target)) << c.url << " " << c.text;
  }
  EXPECT_TRUE(host.plain.seen().empty());
}

// Slashes, backslashes and colons become underscores while dots stay. With the "tarnwick-" prefix,
// ".." can never stand alone as a path part.
TEST(UpdateFile, VersionTextsStayInsideTheUpdateFolder) {
  EXPECT_EQ(downloaded_file_name("2.3.0"), "tarnwick-2.3.0");
  EXPECT_EQ(downloaded_file_name("2.3.0-a/b"), "tarnwick-2.3.0-a_b");
  EXPECT_EQ(downloaded_file_name("..\\x:y/z"), "tarnwick-.._x_y_z");
}

namespace {

struct Handler : ::testing::Test {
  tests::TempDir dir;
  tests::EnvGuard env;
  UpdateState state;
  Toasts toasts;
  // The runtime, mailbox and executor run tasks whose messages land in box, where drive and
  // collect pick them up.
  std::unique_ptr<toolkit::Runtime> runtime = toolkit::Runtime::start().value();
  std::shared_ptr<toolkit::Mailbox> box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor{*runtime, box};

  void SetUp() override { env.set("XDG_DATA_HOME", dir.path.string()); }
  void TearDown() override {
    box->close();
    runtime->shutdown();
  }
  // The default client is an error, so tests that pass none see "no client" in their toasts.
  UpdateResult send(UpdateMessage m, const WebClientSlot& client = std::unexpected(std::string("no client"))) {
    return release_update(state, std::move(m), client, toasts);
  }
  // Runs a task and hands each message it yields back to the handler.
  void drive(toolkit::Task<UpdateMessage> task, const WebClientSlot& client) {
    executor.run(std::move(task).into_core());
    for (;;) {
      auto got = toolkit_tests::collect(*box, 1);
      ASSERT_FALSE(got.empty());
      for (auto& any : got) {
        auto m = std::move(any).take<UpdateMessage>();
        // The kind is read before the message is moved into send.
        const bool last = std::holds_alternative<update_msg::Downloaded>(m);
        send(std::move(m), client);
        if (last) return;
      }
    }
  }
};

}  // namespace

TEST_F(Handler, TheDownloadRunsFromThePressToReadyOnce) {
  const std::string body(600'000, 'z');
  ReleaseHost host({{"t", body}, {"newer.json", ""}});
  // Feeding the check's result first gives StartDownload a binary to fetch.
  send(update_msg::CheckFinished{NewerRelease{"2.3.0", Binary{"https://example.org/file/t", core::sha256_hex(body), body.size()}}});

  auto started = send(update_msg::StartDownload{}, host.client);
  // Pressing start moves the state to Downloading with the published size and returns the download
  // task.
  ASSERT_EQ(std::get<update_download::Downloading>(state.download).size, body.size());
  EXPECT_FALSE(started.task.is_none());
  // A second press before the window redraws starts nothing.
  auto again = send(update_msg::StartDownload{}, host.client);
  EXPECT_TRUE(again.task.is_none());
  EXPECT_TRUE(std::holds_alternative<update_download::Downloading>(state.download));
  // Driving feeds every Progress and the final Downloaded message back, ending in Ready at the
  // named file.
  drive(std::move(started.task), host.client);
  const auto target = update_folder() / "tarnwick-2.3.0";
  EXPECT_EQ(std::get<update_download::Ready>(state.download).file, target);
  EXPECT_EQ(tests::slurp(target), body);
  EXPECT_TRUE(toasts.empty());
  // Once ready, pressing start again starts nothing.
  EXPECT_TRUE(send(update_msg::StartDownload{}, host.client).task.is_none());

  // Restart needs no client: the default errored slot still yields RestartInto, and the state
  // stays Ready.
  auto restart = send(update_msg::Restart{});
  ASSERT_TRUE(restart.outcome);
  EXPECT_EQ(std::get<update_outcome::RestartInto>(*restart.outcome).file, target);
  EXPECT_TRUE(std::holds_alternative<update_download::Ready>(state.download));
}

TEST_F(Handler, EveryOtherPairKeepsTheState) {
  // Without a newer executable nothing starts.
  EXPECT_TRUE(send(update_msg::StartDownload{}).task.is_none());
  send(update_msg::CheckFinished{NewerRelease{"2.3.0", std::nullopt}});
  EXPECT_TRUE(send(update_msg::StartDownload{}).task.is_none());
  EXPECT_TRUE(toasts.empty());
  // Without a client: a toast, still NotStarted.
  send(update_msg::CheckFinished{NewerRelease{"2.3.0", Binary{"https://x/t", "00", 5}}});
  // With a binary but no client, the press fails with a toast carrying the client's text, and the
  // state stays NotStarted.
  EXPECT_TRUE(send(update_msg::StartDownload{}).task.is_none());
  EXPECT_TRUE(std::holds_alternative<update_download::NotStarted>(state.download));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], "Could not download the update: no client");

  // Progress only counts while downloading; Restart only when ready.
  send(update_msg::Progress{7});
  EXPECT_TRUE(std::holds_alternative<update_download::NotStarted>(state.download));
  EXPECT_FALSE(send(update_msg::Restart{}).outcome);
  // The state is set directly, without StartDownload, so Progress has a download to update.
  state.download = update_download::Downloading{0, 5};
  send(update_msg::Progress{3});
  EXPECT_EQ(std::get<update_download::Downloading>(state.download).received, 3u);
  EXPECT_FALSE(send(update_msg::Restart{}).outcome);

  // A failed download goes back to NotStarted with its toast; the button works again.
  send(update_msg::Downloaded{std::unexpected(std::string("4 bytes came of 5"))});
  EXPECT_TRUE(std::holds_alternative<update_download::NotStarted>(state.download));
  EXPECT_EQ(toasts.back(), "Could not download the update: 4 bytes came of 5");
  // Downloaded is taken in any state: it only comes from the download task.
  send(update_msg::Downloaded{fs::path("/x/tarnwick-2.3.0")});
  EXPECT_EQ(std::get<update_download::Ready>(state.download).file, "/x/tarnwick-2.3.0");
  EXPECT_TRUE(std::holds_alternative<update_outcome::OpenWebPage>(*send(update_msg::OpenPage{}).outcome));

  // The check's result replaces what was there and leaves the download alone.
  send(update_msg::CheckFinished{});
  EXPECT_FALSE(state.newer);
  EXPECT_TRUE(std::holds_alternative<update_download::Ready>(state.download));
}

// The check task reads TARNWICK_RELEASE and always posts exactly one CheckFinished. A newer
// version with no binary carries a NewerRelease without one, and an empty address carries none.
TEST_F(Handler, TheCheckYieldsExactlyOneMessage) {
  ReleaseHost host({{"newer.json", manifest("2.3.0", "")}});
  env.set("TARNWICK_RELEASE", "https://example.org/file/newer.json");
  executor.run(check_for_newer_version(host.client).into_core());
  auto got = toolkit_tests::collect(*box, 1);
  ASSERT_EQ(got.size(), 1u);
  auto m = std::move(got[0]).take<UpdateMessage>();
  EXPECT_EQ(std::get<update_msg::CheckFinished>(m).newer, (NewerRelease{"2.3.0", std::nullopt}));

  env.set("TARNWICK_RELEASE", "");
  executor.run(check_for_newer_version(host.client).into_core());
  got = toolkit_tests::collect(*box, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(std::get<update_msg::CheckFinished>(std::move(got[0]).take<UpdateMessage>()).newer);
}
