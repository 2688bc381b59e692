#pragma once
// The fetch that follows redirects itself, so that the GitHub token goes to
// GitHub's own origins and nowhere else, and the reading of GitHub's rate
// limits from an answer. Texts come back in the current language, ready to
// be shown after the download's name.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/net/github.h"
#include "src/net/http.h"

namespace tarnwick::net {

inline constexpr int max_followed_redirects = 5;

// GETs `address` through the credentials' redirect-free client and follows
// up to five redirects, each only from a non-https address or to an https
// one; `Authorization: Bearer <token>` goes only to an address whose origin
// is one of the credentials' origins. Gives the first answer that is not a
// redirect (its body unread), or the error text. Blocking: run it on the
// blocking pool. `stop` ends a wait early and `max_body` caps each answer's
// body, as the HTTP layer's do.
std::expected<HttpResponse, std::string> fetch_following_redirects(const GitHubCredentials& credentials,
                                                                   std::string_view address,
                                                                   std::function<bool()> stop = {},
                                                                   std::optional<std::uint64_t> max_body = {});

// The text of GitHub's rate limit when the answer is one (429, or 403 with
// `x-ratelimit-remaining: 0`, from a GitHub host), worded for a caller that
// had credentials or not.
std::optional<std::string> check_rate_limit(const HttpResponse& response, bool signed_in);

// Whether a host is the domain or one of its subdomains.
bool host_within(std::string_view host, std::string_view domain);

// An HTTP layer error as the user reads it, with its causes.
std::string http_error_text(const HttpError& error);

}  // namespace tarnwick::net
