// The redirecting fetch and GitHub's rate limits.
#include "src/net/fetch.h"

#include <algorithm>

#include "src/errors.h"
#include "src/i18n.h"

namespace tarnwick::net {

std::string http_error_text(const HttpError& error) { return error_chain_text(http_error_cause(error)); }

// A subdomain needs a dot just before the suffix: "api.github.com" is within "github.com", while
// "notgithub.com" is not, because its character before the suffix is 't'. An empty host never
// matches.
bool host_within(std::string_view host, std::string_view domain) {
  if (host.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

std::expected<HttpResponse, std::string> fetch_following_redirects(const GitHubCredentials& credentials,
                                                                   std::string_view address,
                                                                   std::function<bool()> stop,
                                                                   std::optional<std::uint64_t> max_body) {
  auto parsed = parse_url(address);
  if (!parsed) {
    return std::unexpected(
        message_text_with("github-no-address", {{"url", shown_url_text(address)}, {"error", parsed.error()}}));
  }
  Url current = std::move(*parsed);
  // Up to max_followed_redirects + 1 requests are made: the first one and five redirects. A sixth
  // redirect answer leaves the loop and ends in the too-many-redirects error.
  for (int request = 0; request <= max_followed_redirects; ++request) {
    HttpRequest get{.url = current.text, .max_body = max_body, .stop = stop};
    // The token is decided per hop from the current URL's origin, so a redirect to any origin
    // outside the list carries no Authorization header.
    if (std::ranges::find(credentials.origins, url_origin(current)) != credentials.origins.end()) {
      get.headers.push_back({"Authorization", "Bearer " + credentials.token, true});
    }
    auto response = http_get(credentials.client, std::move(get));
    if (!response) return std::unexpected(http_error_text(response.error()));
    const int status = response->status();
    const auto location = response->header("location");
    // Any status outside 300 to 399, or a redirect status without Location, is returned as the
    // final answer with its body still unread.
    if (status < 300 || status > 399 || !location) return std::move(*response);

    const std::string value(visible_header_value(*location));
    auto next = resolve_url(current, value);
    if (!next) {
      return std::unexpected(message_text_with(
          "github-bad-redirect",
          {{"from", shown_url(current)}, {"location", shown_url_text(value)}, {"error", next.error()}}));
    }
    // Only a step down from https is refused; http to http and http to https are followed.
    if (current.scheme == "https" && next->scheme != "https") {
      return std::unexpected(message_text_with("github-unencrypted-redirect",
                                               {{"from", shown_url(current)}, {"next", shown_url(*next)}}));
    }
    current = std::move(*next);
  }
  return std::unexpected(message_text_with(
      "github-too-many-redirects",
      {{"url", shown_url(current)}, {"count", static_cast<double>(max_followed_redirects)}}));
}

// Gives a text only for a GitHub or githubusercontent.com host answering 429, or 403 with the
// remaining count exactly "0". GitLab's limit is checked by the caller.
std::optional<std::string> check_rate_limit(const HttpResponse& response, bool signed_in) {
  const auto remaining = response.header("x-ratelimit-remaining");
  const bool exhausted = remaining && visible_header_value(*remaining) == "0";
  const auto& host = response.url().host;
  const bool github = host_within(host, github_host) || host_within(host, github_raw_domain);
  const int status = response.status();
  if (!github || !(status == 429 || (status == 403 && exhausted))) return std::nullopt;
  return message_text(signed_in ? "github-limited-signed-in" : "github-limited");
}

}  // namespace tarnwick::net
