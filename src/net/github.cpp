// GitHub access: token sources, the access state and the credentials.
#include "src/net/github.h"

#include <sys/wait.h>

#include <cstdlib>

#include "core/text.h"
#include "platform/captured.h"
#include "platform/log.h"
#include "src/i18n.h"

namespace tarnwick::net {

std::vector<std::string> github_origins() {
  return {"https://github.com", "https://api.github.com", "https://codeload.github.com",
          "https://raw.githubusercontent.com"};
}

// Only Environment and Cli carry a token; every other state yields none.
std::optional<std::string> github_token(const GitHubAccess& access) {
  if (const auto* e = std::get_if<GitHubAccess::Environment>(&access.value)) return e->token;
  if (const auto* c = std::get_if<GitHubAccess::Cli>(&access.value)) return c->token;
  return std::nullopt;
}

// GH_TOKEN is tried first. An unset, non-UTF-8 or blank variable is skipped, so a blank GH_TOKEN
// lets GITHUB_TOKEN be used. The stored token is the trimmed value.
std::optional<GitHubAccess> github_access_from_environment() {
  for (const char* name : {"GH_TOKEN", "GITHUB_TOKEN"}) {
    const char* value = std::getenv(name);
    if (!value || !core::is_valid_utf8(value)) continue;
    const auto token = core::trim_space(value);
    if (!token.empty()) return GitHubAccess(GitHubAccess::Environment{name, std::string(token)});
  }
  return std::nullopt;
}

// The description is only built and logged when the access changes and Info logging is on.
// Credentials need both a token and the redirect-free client: with a token but no client, both
// copies end empty. The two copies come from one value, first copied, then moved.
void apply_github_access(GitHubState& state, GitHubAccess access, const std::optional<HttpClient>& redirect_free) {
  if (access != state.access && platform::log::enabled(platform::log::Level::Info, "tarnwick")) {
    TLOG_INFO("tarnwick", "Downloads from GitHub: {}", describe_github_access(access));
  }
  std::optional<GitHubCredentials> credentials;
  if (auto token = github_token(access); token && redirect_free) {
    credentials = GitHubCredentials{std::move(*token), github_origins(), *redirect_free};
  }
  state.addon_credentials = credentials;
  state.mod_credentials = std::move(credentials);
  state.access = std::move(access);
}

// The environment wins over the CLI. With the CLI setting on, the state becomes Asking unless it
// is already Cli, so an earlier CLI token keeps working while gh is asked again. The return is
// true only when no job is out; setting cli_running makes later calls return false until
// receive_github_answer clears it.
bool choose_github_token(GitHubState& state, bool github_cli, const std::optional<HttpClient>& redirect_free) {
  if (auto env = github_access_from_environment()) {
    apply_github_access(state, std::move(*env), redirect_free);
    return false;
  }
  if (github_cli) {
    if (!std::holds_alternative<GitHubAccess::Cli>(state.access.value)) {
      apply_github_access(state, GitHubAccess::Asking{}, redirect_free);
    }
    if (state.cli_running) return false;
    state.cli_running = true;
    return true;
  }
  apply_github_access(state, GitHubAccess::Anonymous{}, redirect_free);
  return false;
}

bool receive_github_answer(GitHubState& state, GitHubAccess answer, bool github_cli,
                           const std::optional<HttpClient>& redirect_free) {
  // The flag is cleared before the checks, so even a dropped answer lets the next
  // choose_github_token start a new job.
  state.cli_running = false;
  const bool awaited = std::holds_alternative<GitHubAccess::Asking>(state.access.value) ||
                       std::holds_alternative<GitHubAccess::Cli>(state.access.value);
  // An answer that arrives after the setting was turned off, or after the access moved to
  // Environment or Anonymous, is dropped.
  if (!github_cli || !awaited) return false;
  apply_github_access(state, std::move(answer), redirect_free);
  return true;
}

GitHubAccess run_gh_auth_token(std::chrono::milliseconds limit) {
  auto run = platform::run_captured({"gh", "auth", "token", "--hostname", std::string(github_host)}, limit);
  if (!run) {
    // A launch failing with "no such file" means gh is absent; any other launch error is reported
    // with its system message.
    if (run.error() == std::errc::no_such_file_or_directory) return GitHubAccess::CliMissing{};
    return GitHubAccess::CliFailed{run.error().message()};
  }
  if (run->timed_out) return GitHubAccess::CliFailed{message_text("github-cli-no-answer")};
  const auto out = core::lossy_utf8(run->out);
  const auto token = core::trim_space(out);
  // Success needs a normal exit with code 0 and non-blank output; a zero exit with empty output
  // falls through to the standard-error path.
  if (WIFEXITED(run->wait_status) && WEXITSTATUS(run->wait_status) == 0 && !token.empty()) {
    return GitHubAccess::Cli{std::string(token)};
  }
  const auto err = core::lossy_utf8(run->err);
  std::string why;
  std::size_t start = 0;
  // Takes the first line that is not blank once trimmed: "\n  not logged in\n" gives "not logged
  // in". `start <= size` lets a last line without a newline be read; after the last line, start
  // becomes size + 1 and the loop ends.
  while (start <= err.size() && why.empty()) {
    auto end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    why = std::string(core::trim_space(std::string_view(err).substr(start, end - start)));
    start = end + 1;
  }
  if (why.empty()) why = message_text("github-no-token");
  while (!why.empty() && why.back() == '.') why.pop_back();
  return GitHubAccess::CliFailed{why};
}

std::string describe_github_access(const GitHubAccess& access) {
  struct Describe {
    std::string operator()(const GitHubAccess::Anonymous&) const { return message_text("github-anonymous"); }
    std::string operator()(const GitHubAccess::Asking&) const { return message_text("github-asking"); }
    std::string operator()(const GitHubAccess::Environment& e) const {
      return message_text_with("github-signed-in-environment", {{"variable", e.variable}});
    }
    std::string operator()(const GitHubAccess::Cli&) const { return message_text("github-signed-in-cli"); }
    std::string operator()(const GitHubAccess::CliMissing&) const { return message_text("github-cli-missing"); }
    std::string operator()(const GitHubAccess::CliFailed& f) const {
      return message_text_with("github-cli-failed", {{"why", f.why}});
    }
  };
  return std::visit(Describe{}, access.value);
}

// Token fields print as "(hidden)", and the fmt formatter below goes through this function, so
// formatting an access never writes the token; {:?} quotes and escapes the shown strings.
std::string github_access_debug(const GitHubAccess& access) {
  struct Debug {
    std::string operator()(const GitHubAccess::Anonymous&) const { return "Anonymous"; }
    std::string operator()(const GitHubAccess::Asking&) const { return "Asking"; }
    std::string operator()(const GitHubAccess::Environment& e) const {
      return fmt::format("Environment {{ variable: {:?}, token: (hidden) }}", e.variable);
    }
    std::string operator()(const GitHubAccess::Cli&) const { return "Cli { token: (hidden) }"; }
    std::string operator()(const GitHubAccess::CliMissing&) const { return "CliMissing"; }
    std::string operator()(const GitHubAccess::CliFailed& f) const {
      return fmt::format("CliFailed {{ why: {:?} }}", f.why);
    }
  };
  return std::visit(Debug{}, access.value);
}

}  // namespace tarnwick::net
