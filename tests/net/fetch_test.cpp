/*
 * Tests fetch_following_redirects and check_rate_limit against one TLS and one plain loopback test
 * server whose handlers answer requests addressed to GitHub, its archive and storage hosts, GitLab
 * and other sites. GitHubServers registers the routes, starts both servers and builds two clients:
 * the credentials' client, which hands redirects back, and main, which follows them itself. Each
 * test makes a fetch and then calls requests() to see which host each hop reached and whether it
 * carried the bearer token. This checks token scoping, redirect limits and refusals request by
 * request.
 */
#include "src/net/fetch.h"

#include <gtest/gtest.h>

#include "tests/app/log_capture.h"
#include "tests/net/server.h"

using namespace tarnwick::net;

namespace {

// The log test searches for the middle part of this value, so it must stay in the token.
constexpr const char* token = "ghp_SeCrEt123";

// GitHub, its archive host, a storage host and GitLab, all on one loopback
// server told apart by their Host header.
struct GitHubServers {
  // Answers every https host named in the tests; its handlers match paths only, so the same path
  // answers on any host.
  tests::TestServer tls;
  tests::TestServer plain{false};
  GitHubCredentials credentials;
  // Follows redirects itself; the rate-limit cases use it to get plain responses.
  HttpClient main;

  GitHubServers() {
    auto& s = tls.server();
    // The archive link takes two 302 hops, to codeload and then to a signed storage address whose
    // query must never reach the log.
    s.Get("/owner/addon/archive.zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("https://codeload.github.com/owner/addon/zip", 302);
    });
    s.Get("/owner/addon/zip", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("https://storage.example.net/blob?X-Signature=abc", 302);
    });
    s.Get("/blob", [](const httplib::Request&, httplib::Response& res) { res.set_content("zipbytes", "application/zip"); });
    // /r/N answers with a 301 to /r/N-1 until /r/0 returns a body, so N is the number of redirects
    // in the chain.
    s.Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.matches[1]);
      if (n == 0) return res.set_content("end", "text/plain");
      res.set_redirect("/r/" + std::to_string(n - 1), 301);
    });
    // A relative Location: resolved against /a/c/d.zip, ../b.zip becomes /a/b.zip.
    s.Get("/a/c/d.zip", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("../b.zip", 307); });
    s.Get("/a/b.zip", [](const httplib::Request&, httplib::Response& res) { res.set_content("b", "text/plain"); });
    // A 302 with no Location, which the fetch hands back as the response.
    s.Get("/no-location", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    // A Location holding raw non-ASCII bytes; the test expects it to be reported like an over-long
    // chain.
    s.Get("/bad-location", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/caf\xC3\xA9");
    });
    // Leads from https down to plain http, which must be refused before the plain server is asked.
    s.Get("/down", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("http://example.org/plain"); });
    s.Get("/limited", [](const httplib::Request&, httplib::Response& res) { res.status = 429; });
    // 403 with an optional x-ratelimit-remaining header copied from the query, so cases can give
    // 0, 1 or no header.
    s.Get("/forbidden", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 403;
      if (req.has_param("remaining")) res.set_header("x-ratelimit-remaining", req.get_param_value("remaining"));
    });
    // Plain http leading up to https on github.com.
    plain.server().Get("/up", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("https://github.com/a/b.zip");
    });
    tls.start();
    plain.start();
    // loopback_settings sends the named hosts to the two test servers. This client hands every
    // redirect back, so fetch_following_redirects takes each hop and decides about the token for
    // each one.
    const auto settings = tests::loopback_settings(http_client_builder_without_redirects(), tls, &plain);
    // Only these credentials carry the token, and only to the origins github_origins() lists.
    credentials = GitHubCredentials{token, github_origins(), *build_http_client(settings)};
    main = *build_http_client(tests::loopback_settings(http_client_builder(), tls, &plain));
  }

  // Host and Authorization of every request since the last call.
  std::vector<std::pair<std::string, std::string>> requests() {
    std::vector<std::pair<std::string, std::string>> out;
    // TLS entries come first and plain ones after, so the list is grouped by server, not by time;
    // plain entries get an http: prefix.
    for (const auto& s : tls.seen()) out.emplace_back(s.host + s.path, s.authorization);
    for (const auto& s : plain.seen()) out.emplace_back("http:" + s.host + s.path, s.authorization);
    // Drops as many leading entries as earlier calls returned. For example, with 3 taken and 5 now
    // listed, the last 2 come back and taken becomes 5.
    out.erase(out.begin(), out.begin() + static_cast<long>(std::min(out.size(), taken)));
    taken += out.size();
    return out;
  }
  // Count of entries handed out by earlier calls to requests().
  std::size_t taken = 0;
};

// The Authorization value seen on a request that carried the token.
const std::string bearer = std::string("Bearer ") + token;

}  // namespace

TEST(RedirectingFetch, TheTokenGoesOnlyToGitHubsOrigins) {
  GitHubServers gh;
  // Three hops: the token reaches github.com and codeload.github.com but not the storage host the
  // chain ends on.
  auto response = fetch_following_redirects(gh.credentials, "https://github.com/owner/addon/archive.zip");
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->read_all().value_or(""), "zipbytes");
  EXPECT_EQ(response->url().host, "storage.example.net");
  EXPECT_EQ(gh.requests(), (std::vector<std::pair<std::string, std::string>>{
                               {"github.com/owner/addon/archive.zip", bearer},
                               {"codeload.github.com/owner/addon/zip", bearer},
                               {"storage.example.net/blob", ""},
                           }));

  // A subdomain outside the four gets none, but its 429 is GitHub's limit.
  response = fetch_following_redirects(gh.credentials, "https://uploads.github.com/limited");
  ASSERT_TRUE(response);
  EXPECT_EQ(gh.requests().at(0).second, "");
  // Signed in, a 429 from a GitHub subdomain reads as the signed-in limit text.
  EXPECT_EQ(check_rate_limit(*response, true), "GitHub is limiting downloads right now. Try again later.");

  // Plain http to GitHub's host carries no token; its way up to https is followed.
  response = fetch_following_redirects(gh.credentials, "http://github.com/up");
  ASSERT_TRUE(response) << response.error();
  // The https hop is listed before the earlier http one because requests() groups entries by
  // server.
  EXPECT_EQ(gh.requests(), (std::vector<std::pair<std::string, std::string>>{
                               {"github.com/a/b.zip", bearer},
                               {"http:github.com/up", ""},
                           }));
}

TEST(RedirectingFetch, RedirectRules) {
  GitHubServers gh;
  // https to http is refused before any request to it.
  auto response = fetch_following_redirects(gh.credentials, "https://github.com/down?sig=1");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "https://github.com/down redirected to an unencrypted address, http://example.org/plain");
  EXPECT_TRUE(gh.plain.seen().empty());

  // Five redirects, /r/5 down to /r/0, are still followed.
  response = fetch_following_redirects(gh.credentials, "https://example.org/r/5");
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->url().text, "https://example.org/r/0");

  gh.requests();
  // Six redirects: requests go to /r/6 through /r/1, and the error names /r/0, the target of the
  // sixth hop, which is never asked.
  response = fetch_following_redirects(gh.credentials, "https://example.org/r/6");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "https://example.org/r/0 redirected more than 5 times");
  const auto asked = gh.requests();
  EXPECT_EQ(asked.size(), 6u);
  EXPECT_EQ(asked.back().first, "example.org/r/1");

  response = fetch_following_redirects(gh.credentials, "https://example.org/a/c/d.zip");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->url().text, "https://example.org/a/b.zip");

  gh.requests();
  // Six requests are made before this fails with the same text as an over-long chain.
  response = fetch_following_redirects(gh.credentials, "https://example.org/bad-location");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "https://example.org/bad-location redirected more than 5 times");
  EXPECT_EQ(gh.requests().size(), 6u);

  // With no Location there is nothing to follow, so the 302 itself comes back.
  response = fetch_following_redirects(gh.credentials, "https://example.org/no-location");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status(), 302);

  // With no scheme this is refused as no address, and the query is left out of the text.
  response = fetch_following_redirects(gh.credentials, "example.org/x?sig=secret");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "example.org/x is no address: relative URL without a base");

  response = fetch_following_redirects(gh.credentials, "ftp://example.org/x");
  ASSERT_FALSE(response);
  // Other schemes are refused with the builder's own text.
  EXPECT_EQ(response.error(), "builder error for url (ftp://example.org/x): URL scheme is not allowed");

  // A token that can't be a header value fails the request, and isn't shown.
  auto bad = gh.credentials;
  // A newline can't go in a header value.
  bad.token = "bad\ntoken";
  response = fetch_following_redirects(bad, "https://github.com/a/b.zip");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "builder error: failed to parse header value");
}

TEST(RateLimit, FromGitHubHostsOnly) {
  GitHubServers gh;
  // Each case gives the address, whether the user is signed in, and the expected text, or none
  // when the response is not GitHub's limit.
  const struct {
    std::string url;
    bool signed_in;
    std::optional<std::string> text;
  } cases[] = {
      {"https://github.com/forbidden", false, std::nullopt},
      {"https://github.com/forbidden?remaining=1", false, std::nullopt},
      {"https://raw.githubusercontent.com/forbidden?remaining=0", false,
       "GitHub is limiting downloads without an account. Try again later, or sign in to GitHub under Settings."},
      {"https://uploads.github.com/forbidden?remaining=0", true, "GitHub is limiting downloads right now. Try again later."},
      {"https://objects.githubusercontent.com/limited", false,
       "GitHub is limiting downloads without an account. Try again later, or sign in to GitHub under Settings."},
      {"https://gitlab.com/limited", false, std::nullopt},
      {"https://storage.example.net/limited", false, std::nullopt},
  };
  for (const auto& c : cases) {
    // These paths answer at once. A 403 counts only with x-ratelimit-remaining 0, a 429 counts on
    // any github.com or githubusercontent.com host, and neither counts on other hosts.
    auto response = http_get(gh.main, {.url = c.url});
    ASSERT_TRUE(response) << c.url;
    EXPECT_EQ(check_rate_limit(*response, c.signed_in), c.text) << c.url;
  }
}

TEST(RedirectingFetch, NoLogLineHoldsTheToken) {
  GitHubServers gh;
  // Captures every log line from trace level up during both fetches.
  tests::LogCapture log("trace");
  auto response = fetch_following_redirects(gh.credentials, "https://github.com/owner/addon/archive.zip");
  // The refused https-to-http hop is logged too, and its lines must not show the token either.
  auto refused = fetch_following_redirects(gh.credentials, "https://github.com/down");
  const auto lines = log.all();
  ASSERT_TRUE(response);
  EXPECT_GE(lines.size(), 3u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("SeCrEt"), std::string::npos) << l;
    // The signed storage query from the archive chain must stay out of the log.
    EXPECT_EQ(l.find("X-Signature"), std::string::npos) << l;
  }
}
