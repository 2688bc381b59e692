/*
 * Tests how a GitHub login is found. run_gh_auth_token runs whichever `gh` comes first on PATH and
 * turns its output, exit status and timing into a GitHubAccess. choose_github_token,
 * receive_github_answer and apply_github_access move a GitHubState between environment tokens, a
 * pending CLI job, its answer and anonymous use. FakeGh writes a shell script as `gh` and puts its
 * folder first on PATH while the object lives, and EnvGuard restores the variables after each
 * test.
 */
#include "src/net/github.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/app/log_capture.h"
#include "tests/net/env.h"
#include "tests/support.h"

using namespace tarnwick::net;
using namespace std::chrono_literals;

namespace {

using Access = GitHubAccess;

// A folder holding a fake `gh` made of a shell script, put first on PATH.
struct FakeGh {
  // Declared before env, so env is destroyed first and PATH is restored before the folder goes.
  tests::TempDir dir;
  tests::EnvGuard env;
  explicit FakeGh(const std::string& script) {
    const auto gh = dir.path / "gh";
    tests::spit(gh, "#!/bin/sh\n" + script + "\n");
    ::chmod(gh.c_str(), 0755);
    // /usr/bin and /bin stay on PATH so the scripts find sleep, readlink and dirname.
    env.set("PATH", dir.path.string() + ":/usr/bin:/bin");
  }
};

// A client that follows no redirects, the kind the token functions need to build credentials.
HttpClient any_client() { return *build_http_client(http_client_builder_without_redirects()); }

}  // namespace

TEST(GitHubCli, AnswersBecomeAccessStates) {
  // Stdout is trimmed but keeps inner newlines, and a blank stdout gives "it printed no token".
  // From stderr, the first non-blank line is trimmed and loses its trailing dots. A nonzero exit
  // fails even with a token on stdout.
  const struct {
    std::string script;
    Access expected;
  } cases[] = {
      {"echo '  gho_abc  '", Access::Cli{"gho_abc"}},
      {"printf 'line one\\nline two\\n'", Access::Cli{"line one\nline two"}},
      {"echo '   '", Access::CliFailed{"it printed no token"}},
      {"echo '  ' ; printf '  \\n  You are not logged in...  \\nsecond.\\n' >&2", Access::CliFailed{"You are not logged in"}},
      {"echo gho_abc; echo 'failed.' >&2; exit 1", Access::CliFailed{"failed"}},
      {"exit 4", Access::CliFailed{"it printed no token"}},
  };
  for (const auto& c : cases) {
    FakeGh gh(c.script);
    EXPECT_EQ(run_gh_auth_token(), c.expected) << c.script;
  }
}

TEST(GitHubCli, RunsWithItsArgumentsAndNoInput) {
  // Echoes its arguments and where its stdin points; stdin must be /dev/null.
  FakeGh gh("echo \"$*|$(readlink /proc/self/fd/0)\"");
  EXPECT_EQ(run_gh_auth_token(), Access(Access::Cli{"auth token --hostname github.com|/dev/null"}));
}

TEST(GitHubCli, MissingOrHanging) {
  {
    tests::TempDir empty;
    tests::EnvGuard env;
    // PATH holds only an empty folder, so no gh is found.
    env.set("PATH", empty.path.string());
    EXPECT_EQ(run_gh_auth_token(), Access(Access::CliMissing{}));
    EXPECT_EQ(describe_github_access(Access::CliMissing{}), "anonymous, as the GitHub CLI isn't installed");
  }
  // Starts a background sleep, writes its pid beside the script, then sleeps itself.
  FakeGh gh("sleep 60 & echo $! > \"$(dirname \"$0\")/child\"; sleep 60");
  const auto started = std::chrono::steady_clock::now();
  // Waits 500 ms; the call must return well within 10 s and give the timeout text.
  const auto access = run_gh_auth_token(500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(access, Access(Access::CliFailed{"it did not answer within 30 seconds"}));
  // The child it started went with it.
  const auto child = tests::slurp(gh.dir.path / "child");
  ASSERT_FALSE(child.empty());
  // Gives the child's ending time to take effect before it is looked up.
  std::this_thread::sleep_for(100ms);
  const auto stat = tests::slurp("/proc/" + std::to_string(std::stoi(child)) + "/stat");
  // An empty stat means the process is gone; state Z in /proc/pid/stat means it has exited and is
  // waiting to be reaped.
  EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
}

TEST(GitHubToken, TheEnvironmentComesFirst) {
  tests::EnvGuard env;
  FakeGh gh("echo from-cli");
  const auto client = std::optional<HttpClient>(any_client());

  // Surrounding blanks are trimmed, and GH_TOKEN wins over GITHUB_TOKEN.
  env.set("GH_TOKEN", "  gh-token \n");
  env.set("GITHUB_TOKEN", "github-token");
  GitHubState state;
  // False: the environment gave a token, so no CLI job is started.
  EXPECT_FALSE(choose_github_token(state, true, client));
  EXPECT_EQ(state.access, Access(Access::Environment{"GH_TOKEN", "gh-token"}));
  ASSERT_TRUE(state.addon_credentials);
  EXPECT_EQ(state.addon_credentials->token, "gh-token");
  EXPECT_EQ(state.addon_credentials->origins,
            (std::vector<std::string>{"https://github.com", "https://api.github.com", "https://codeload.github.com",
                                      "https://raw.githubusercontent.com"}));
  EXPECT_EQ(state.mod_credentials->token, "gh-token");

  // A blank GH_TOKEN counts as unset, so GITHUB_TOKEN is taken.
  env.set("GH_TOKEN", "   ");
  EXPECT_FALSE(choose_github_token(state, true, client));
  EXPECT_EQ(state.access, Access(Access::Environment{"GITHUB_TOKEN", "github-token"}));
  EXPECT_EQ(describe_github_access(state.access), "signed in with the token in GITHUB_TOKEN");

  env.unset("GH_TOKEN");
  env.unset("GITHUB_TOKEN");
  // With no variables set and the second argument false, access is anonymous and the CLI is not
  // asked.
  EXPECT_FALSE(choose_github_token(state, false, client));
  EXPECT_EQ(state.access, Access(Access::Anonymous{}));
  EXPECT_FALSE(state.addon_credentials);

  // Without the redirect-free client a token gives no credentials.
  env.set("GH_TOKEN", "t");
  EXPECT_FALSE(choose_github_token(state, false, std::nullopt));
  EXPECT_FALSE(state.addon_credentials);
}

TEST(GitHubToken, TheCliIsAskedOnceAtATimeAndLateAnswersAreDropped) {
  tests::EnvGuard env;
  env.unset("GH_TOKEN");
  env.unset("GITHUB_TOKEN");
  const auto client = std::optional<HttpClient>(any_client());

  GitHubState state;
  // True: a CLI job was started, and the state shows it is asking.
  EXPECT_TRUE(choose_github_token(state, true, client));
  EXPECT_EQ(state.access, Access(Access::Asking{}));
  EXPECT_EQ(describe_github_access(state.access), "asking the GitHub CLI…");
  // A second visit while the job runs starts none.
  EXPECT_FALSE(choose_github_token(state, true, client));
  // The answer is applied and returns true, giving credentials with the CLI's token.
  EXPECT_TRUE(receive_github_answer(state, Access::Cli{"cli-token"}, true, client));
  EXPECT_EQ(state.addon_credentials->token, "cli-token");

  // A re-check keeps the signed-in state until the answer comes.
  EXPECT_TRUE(choose_github_token(state, true, client));
  EXPECT_EQ(state.access, Access(Access::Cli{"cli-token"}));
  // A failed answer makes access anonymous with its reason and clears the credentials.
  EXPECT_TRUE(receive_github_answer(state, Access::CliFailed{"expired"}, true, client));
  EXPECT_EQ(describe_github_access(state.access), "anonymous, as the GitHub CLI gave no login: expired");
  EXPECT_FALSE(state.addon_credentials);

  // Switched off while asking: the answer is dropped.
  EXPECT_TRUE(choose_github_token(state, true, client));
  // Switching off while the job runs makes access anonymous and marks the job as no longer
  // running.
  EXPECT_FALSE(choose_github_token(state, false, client));
  EXPECT_FALSE(receive_github_answer(state, Access::Cli{"late"}, false, client));
  EXPECT_EQ(state.access, Access(Access::Anonymous{}));
  EXPECT_FALSE(state.cli_running);
}

TEST(GitHubToken, AnEqualAccessLogsNothingButRebuildsTheCredentials) {
  const auto first = std::optional<HttpClient>(any_client());
  const auto second = std::optional<HttpClient>(any_client());
  GitHubState state;
  tests::LogCapture log("trace");
  apply_github_access(state, Access::Cli{"tok-secret"}, first);
  ASSERT_EQ(log.all().size(), 1u);
  EXPECT_EQ(log.all()[0], "Downloads from GitHub: signed in with your GitHub CLI login");
  // The same access again logs nothing, yet the credentials now hold the second client.
  apply_github_access(state, Access::Cli{"tok-secret"}, second);
  EXPECT_EQ(log.all().size(), 1u);
  EXPECT_EQ(state.addon_credentials->client, *second);
  // The same token from another source is a different access, so it logs a line.
  apply_github_access(state, Access::Environment{"GH_TOKEN", "tok-secret"}, second);
  ASSERT_EQ(log.all().size(), 2u);
  EXPECT_EQ(log.all()[1], "Downloads from GitHub: signed in with the token in GH_TOKEN");
  for (const auto& l : log.all()) EXPECT_EQ(l.find("tok-secret"), std::string::npos);
  // Formatting an access hides its token.
  EXPECT_EQ(fmt::format("{}", state.access), "Environment { variable: \"GH_TOKEN\", token: (hidden) }");
  EXPECT_EQ(fmt::format("{}", Access(Access::Cli{"tok-secret"})), "Cli { token: (hidden) }");
}
