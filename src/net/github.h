#pragma once
// GitHub access: where the token for downloads comes from (GH_TOKEN,
// GITHUB_TOKEN, or the GitHub CLI when the user allows it), the state the
// Settings page describes, and the credentials downloads hand to the
// redirecting fetch. The token lives in memory only: no log line, message
// text or saved file holds it.
#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/net/http.h"

namespace tarnwick::net {

// The GitHub site and the hosts the token may go to.
inline constexpr std::string_view github_host = "github.com";
inline constexpr std::string_view github_raw_domain = "githubusercontent.com";
inline constexpr std::string_view gitlab_host = "gitlab.com";
// The four origins, in this order: the site, its API, its archives, its raw files.
std::vector<std::string> github_origins();

// The state of GitHub authentication.
struct GitHubAccess {
  struct Anonymous {
    friend bool operator==(const Anonymous&, const Anonymous&) = default;
  };
  // The GitHub CLI is being asked.
  struct Asking {
    friend bool operator==(const Asking&, const Asking&) = default;
  };
  struct Environment {
    std::string variable;  // "GH_TOKEN" or "GITHUB_TOKEN"
    std::string token;
    friend bool operator==(const Environment&, const Environment&) = default;
  };
  struct Cli {
    std::string token;
    friend bool operator==(const Cli&, const Cli&) = default;
  };
  struct CliMissing {
    friend bool operator==(const CliMissing&, const CliMissing&) = default;
  };
  struct CliFailed {
    std::string why;
    friend bool operator==(const CliFailed&, const CliFailed&) = default;
  };
  using Value = std::variant<Anonymous, Asking, Environment, Cli, CliMissing, CliFailed>;

  Value value = Anonymous{};

  GitHubAccess() = default;
  template <class V>
    requires std::is_constructible_v<Value, V&&>
  GitHubAccess(V&& v) : value(std::forward<V>(v)) {}
  friend bool operator==(const GitHubAccess&, const GitHubAccess&) = default;
};

// The token of an Environment or Cli access.
std::optional<std::string> github_token(const GitHubAccess& access);

// What a download needs to send the token: only there when there is a token
// and the redirect-free client exists.
struct GitHubCredentials {
  std::string token;
  std::vector<std::string> origins;  // github_origins()
  HttpClient client;                 // follows no redirects by itself
};

// The GitHub part of the application state.
struct GitHubState {
  GitHubAccess access;
  // The two copies: the Addons page's and the mod-release downloads'.
  std::optional<GitHubCredentials> addon_credentials;
  std::optional<GitHubCredentials> mod_credentials;
  // A CLI job is on its way; no second one starts meanwhile.
  bool cli_running = false;
};

// An environment token, GH_TOKEN before GITHUB_TOKEN: set, valid UTF-8 and
// not blank once trimmed.
std::optional<GitHubAccess> github_access_from_environment();

// Decides the token source: the environment, else the CLI when `github_cli`
// is on (Asking is applied first unless the access is Cli already), else
// Anonymous. True when the caller must start `run_gh_auth_token` on the
// blocking pool and send its answer back; never while one is on its way.
bool choose_github_token(GitHubState& state, bool github_cli, const std::optional<HttpClient>& redirect_free);

// Stores the access and rebuilds both credential copies (also when the
// access is unchanged); a change is logged with its description.
void apply_github_access(GitHubState& state, GitHubAccess access, const std::optional<HttpClient>& redirect_free);

// The CLI's answer arrived: applied only while the setting is on and the
// access is Asking or Cli, else dropped. True when applied.
bool receive_github_answer(GitHubState& state, GitHubAccess answer, bool github_cli,
                           const std::optional<HttpClient>& redirect_free);

// Asks `gh auth token --hostname github.com`: Cli with the trimmed output,
// CliMissing when there is no gh, CliFailed with the first line it wrote to
// standard error (trailing periods dropped), "it printed no token", or, past
// the time limit, "it did not answer within 30 seconds" with its whole
// process group ended. Blocking: run it on the blocking pool.
inline constexpr std::chrono::seconds gh_time_limit{30};
GitHubAccess run_gh_auth_token(std::chrono::milliseconds limit = gh_time_limit);

// The access as the Settings page shows it after "Current downloads:".
std::string describe_github_access(const GitHubAccess& access);

// The debug form, for logs of messages and states: the token never shows.
std::string github_access_debug(const GitHubAccess& access);

}  // namespace tarnwick::net

template <>
struct fmt::formatter<tarnwick::net::GitHubAccess> : fmt::formatter<std::string_view> {
  auto format(const tarnwick::net::GitHubAccess& access, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tarnwick::net::github_access_debug(access), ctx);
  }
};
