/*
 * Tests the net task wrappers by running each through a toolkit executor whose messages land in a
 * mailbox. The fixture collects an expected number of them and unwraps each into Msg, whose three
 * cases hold a GitHub access answer, an install stage or a download result. One test fakes the gh
 * command on PATH and expects its token as one message. The other serves a non-archive body over
 * loopback TLS: two stages then an error string arrive, while a 404 gives only the error.
 */
#include "src/net/tasks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/net/env.h"
#include "tests/net/server.h"
#include "tests/support.h"
#include "tests/toolkit/helpers.h"
#include "toolkit/executor.h"

using namespace tarnwick;
using namespace tarnwick::net;

namespace {

struct Answer {
  GitHubAccess access;
};
struct Progress {
  InstallStage stage;
};
struct Done {
  ArchiveDownloadResult result;
};
using Msg = std::variant<Answer, Progress, Done>;

struct NetTasks : ::testing::Test {
  std::unique_ptr<toolkit::Runtime> runtime = toolkit::Runtime::start().value();
  std::shared_ptr<toolkit::Mailbox> box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor{*runtime, box};

  // Hands the task to the executor, then waits for exactly `expected` messages from the mailbox,
  // unwrapping each into Msg.
  std::vector<Msg> run(toolkit::Task<Msg> task, std::size_t expected) {
    executor.run(std::move(task).into_core());
    std::vector<Msg> out;
    for (auto& m : toolkit_tests::collect(*box, expected)) out.push_back(std::move(m).take<Msg>());
    return out;
  }
  // The mailbox is closed before the runtime shuts down.
  void TearDown() override {
    box->close();
    runtime->shutdown();
  }
};

}  // namespace

TEST_F(NetTasks, TheCliJobAnswersAsAMessage) {
  tests::TempDir dir;
  tests::EnvGuard env;
  // A shell script that prints a token; made executable below and put first on PATH so it is found
  // before any installed gh.
  tests::spit(dir.path / "gh", "#!/bin/sh\necho gho_from_task\n");
  ::chmod((dir.path / "gh").c_str(), 0755);
  env.set("PATH", dir.path.string() + ":/usr/bin:/bin");
  auto got = run(gh_auth_token_task<Msg>([](GitHubAccess a) { return Msg(Answer{std::move(a)}); }), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<Answer>(got[0]).access, GitHubAccess(GitHubAccess::Cli{"gho_from_task"}));
}

TEST_F(NetTasks, TheDownloadStreamsItsStagesThenItsResult) {
  tests::TestServer tls;
  tls.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  tls.server().Get("/junk", [](const httplib::Request&, httplib::Response& res) { res.set_content("junk", "text/plain"); });
  tls.start();
  tests::TempDir client;
  ArchiveDownload job;
  // "junk" is four bytes of plain text, not an archive: the job downloads it (0 of 4 bytes in its
  // Downloading stage), reaches Installing, then ends in an error prefixed with the source name.
  job.download = core::Download{"src", "Addon", "https://example.org/junk", std::nullopt, {{"Addon", std::nullopt}}};
  job.source_name = "Source";
  job.client = client.path;
  // Built with loopback_settings, so the example.org address reaches the local TLS server and its
  // certificate is trusted.
  job.main_client = *build_http_client(tests::loopback_settings(http_client_builder(), tls));
  job.cancel = std::make_shared<std::atomic<bool>>(false);
  const auto progress = [](InstallStage s) { return Msg(Progress{std::move(s)}); };
  const auto done = [](ArchiveDownloadResult r) { return Msg(Done{std::move(r)}); };

  auto got = run(archive_download_task<Msg>(job, progress, done), 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(std::get<Progress>(got[0]).stage, InstallStage(InstallStage::Downloading{"Source", 0, 4}));
  EXPECT_EQ(std::get<Progress>(got[1]).stage, InstallStage(InstallStage::Installing{}));
  EXPECT_TRUE(std::get<std::string>(std::get<Done>(got[2]).result).starts_with("Source: "));

  // The same job reused; a 404 ends it before any stage, so exactly one message arrives.
  job.download.url = "https://example.org/missing";
  got = run(archive_download_task<Msg>(job, progress, done), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<std::string>(std::get<Done>(got[0]).result),
            "Source: HTTP status client error (404 Not Found) for url (https://example.org/missing)");
}
