/*
 * Tests the HTTP client in src/net/http.h against loopback TLS and plain test servers. It covers
 * streaming large bodies through next_chunk, read_each and read_all, status and transport errors
 * with their texts, redirect rules, body size caps, stalls and stops. It also checks that
 * Authorization stays out of logs and off other origins. client_for builds a client whose requests
 * for the named hosts reach the test servers; each test registers routes, starts the servers,
 * calls http_get and checks the responses and what the servers saw.
 */
#include "src/net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/app/log_capture.h"
#include "src/errors.h"
#include "tests/net/server.h"

using namespace tarnwick::net;
using namespace std::chrono_literals;

namespace {

// The full cause chain as text, the form in which the expected messages are written.
std::string text_of(const HttpError& e) { return tarnwick::error_chain_text(http_error_cause(e)); }

HttpClient client_for(const tests::TestServer& tls, const tests::TestServer* plain = nullptr,
                      HttpSettings settings = http_client_builder()) {
  // A failed build fails the test here.
  auto c = build_http_client(tests::loopback_settings(std::move(settings), tls, plain));
  EXPECT_TRUE(c.has_value());
  return *c;
}

// A repeatable pattern that changes from byte to byte, so a chunk out of place fails the compare.
// For example, byte 1 is 131, and byte 2048 is 268288 ^ 1 cut to its low byte, which is 1.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 11));
  return s;
}

}  // namespace

TEST(Http, TheBodyStreamsWholeAndInOrderAsTheReaderAsks) {
  tests::TestServer tls;
  // 48 MiB, large enough that a paused reader leaves the server well short of the end.
  constexpr std::size_t total = 48u << 20;
  // 1 MiB of pattern, repeated to fill the body.
  const auto body = pattern(1 << 20);
  std::atomic<std::size_t> written{0};
  tls.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(total, "application/octet-stream", [&](size_t offset, size_t length, httplib::DataSink& sink) {
      // Writes never cross a 64 KiB boundary. For example, offset 100000 is 34464 bytes past one,
      // so at most 31072 bytes go out.
      const std::size_t n = std::min<std::size_t>(length, 65536 - offset % 65536);
      const std::size_t at = offset % body.size();
      // Takes bytes from the offset modulo the pattern's size, so the body repeats the pattern
      // every 1 MiB.
      sink.write(body.data() + at, std::min(n, body.size() - at));
      // How far the server has written, read by the test to see that it was held back.
      written = offset + std::min(n, body.size() - at);
      return true;
    });
  });
  tls.start();
  const auto client = client_for(tls);

  auto response = http_get(client, {.url = "https://example.org/big"});
  ASSERT_TRUE(response) << text_of(response.error());
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->content_length(), total);
  EXPECT_EQ(response->url().text, "https://example.org/big");

  // The reader holds back: the server is held back too, far from the end.
  auto first = response->next_chunk();
  ASSERT_TRUE(first && *first);
  std::this_thread::sleep_for(300ms);
  // After the pause the server has sent less than 24 MiB.
  EXPECT_LT(written.load(), total / 2);

  std::size_t got = (*first)->size();
  // The first chunk must match the start of the pattern.
  bool in_order = (*first)->compare(0, (*first)->size(), body, 0, (*first)->size()) == 0;
  while (true) {
    auto chunk = response->next_chunk();
    ASSERT_TRUE(chunk) << text_of(chunk.error());
    if (!*chunk) break;
    EXPECT_LE((*chunk)->size(), 65536u);
    // Where this chunk should sit in the repeating pattern.
    const std::size_t at = got % body.size();
    in_order = in_order && (*chunk)->compare(0, (*chunk)->size(), body, at, (*chunk)->size()) == 0;
    got += (*chunk)->size();
  }
  EXPECT_EQ(got, total);
  EXPECT_TRUE(in_order);

  const auto seen = tls.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].host, "example.org");
  EXPECT_EQ(seen[0].user_agent, "tarnwick/2.2.0");
  // No Accept-Encoding value is sent.
  EXPECT_EQ(seen[0].accept_encoding, "");
}

TEST(Http, ReadEachHandsTheBodyOverWholeAndStopsWhenTheReaderSays) {
  tests::TestServer tls;
  constexpr std::size_t total = 8u << 20;
  const auto body = pattern(total);
  tls.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(total, "application/octet-stream", [&](size_t offset, size_t length, httplib::DataSink& sink) {
      // Each write is up to 64 KiB taken from the same offset in the 8 MiB pattern, so the body
      // equals the pattern.
      return sink.write(body.data() + offset, std::min<std::size_t>(length, 65536));
    });
  });
  tls.start();
  const auto client = client_for(tls);

  // Read to the end, after a first piece taken the other way.
  auto whole = http_get(client, {.url = "https://example.org/big"});
  ASSERT_TRUE(whole);
  auto first = whole->next_chunk();
  ASSERT_TRUE(first && *first);
  // The first chunk starts the copy, so read_each must carry on from where next_chunk stopped.
  std::string got(**first);
  auto read = whole->read_each([&](std::string_view piece) {
    got.append(piece);
    return true;
  });
  ASSERT_TRUE(read) << text_of(read.error());
  EXPECT_TRUE(got == body) << got.size();
  // Once read_each has reached the end, next_chunk gives the empty end marker, not an error.
  auto after = whole->next_chunk();
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);

  // The reader says stop: the transfer ends there, as stopped.
  auto stopped = http_get(client, {.url = "https://example.org/big"});
  ASSERT_TRUE(stopped);
  std::size_t taken = 0;
  auto cut = stopped->read_each([&](std::string_view piece) {
    taken += piece.size();
    // Returns false once 1 MiB has been taken, which ends the read as Stopped.
    return taken < (1u << 20);
  });
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, HttpErrorKind::Stopped);
  EXPECT_LT(taken, total);
}

TEST(Http, StatusErrorsReadAsTheClientsOwnTexts) {
  tests::TestServer tls;
  tls.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  tls.server().Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  tls.server().Get("/teapot", [](const httplib::Request&, httplib::Response& res) { res.status = 499; });
  tls.start();
  const auto client = client_for(tls);

  const struct {
    std::string url;
    std::string text;
  } cases[] = {
      {"https://example.org/missing?token=secret#x", "HTTP status client error (404 Not Found) for url (https://example.org/missing)"},
      {"https://example.org/broken", "HTTP status server error (503 Service Unavailable) for url (https://example.org/broken)"},
      {"https://example.org/teapot", "HTTP status client error (499) for url (https://example.org/teapot)"},
  };
  for (const auto& c : cases) {
    auto response = http_get(client, {.url = c.url});
    ASSERT_TRUE(response) << c.url;
    auto e = status_error(*response);
    ASSERT_TRUE(e) << c.url;
    EXPECT_EQ(text_of(*e), c.text);
  }
}

TEST(Http, FailuresBeforeAndDuringTheBody) {
  tests::TestServer tls;
  tls.server().Get("/stall-body", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
      // Sends "start", then keeps the stream open without data until the server is ending.
      if (offset == 0) return sink.write("start", 5);
      while (!tls.ending()) std::this_thread::sleep_for(20ms);
      return false;
    });
  });
  tls.server().Get("/stall-head", [&](const httplib::Request&, httplib::Response& res) {
    while (!tls.ending()) std::this_thread::sleep_for(20ms);
  });
  tls.start();
  auto settings = http_client_builder();
  // A transfer that makes no progress for 1 s fails.
  settings.stall_timeout = 1s;
  const auto client = client_for(tls, nullptr, settings);

  auto response = http_get(client, {.url = "https://example.org/stall-body"});
  ASSERT_TRUE(response);
  auto first = response->next_chunk();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, "start");
  const auto started = std::chrono::steady_clock::now();
  // Reading the rest stalls and fails as a Body error within the 10 s bound.
  auto stalled = response->read_all();
  ASSERT_FALSE(stalled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(stalled.error().kind, HttpErrorKind::Body);
  EXPECT_TRUE(text_of(stalled.error()).starts_with("request or response body error for url (https://example.org/stall-body): Operation too slow"))
      << text_of(stalled.error());

  auto head = http_get(client, {.url = "https://example.org/stall-head"});
  // A stalled head makes http_get itself fail.
  ASSERT_FALSE(head);
  EXPECT_TRUE(text_of(head.error()).starts_with("error sending request for url (https://example.org/stall-head): Operation too slow"))
      << text_of(head.error());

  // Nobody listens: the connection fails at once.
  auto refused = build_http_client(http_client_builder());
  ASSERT_TRUE(refused);
  // Port 1 on loopback, where nothing listens.
  auto none = http_get(*refused, {.url = "http://127.0.0.1:1/x"});
  ASSERT_FALSE(none);
  EXPECT_TRUE(text_of(none.error()).starts_with("error sending request for url (http://127.0.0.1:1/x): ")) << text_of(none.error());

  // A certificate nobody vouches for: the system's store doesn't hold the test authority.
  auto untrusted_settings = http_client_builder();
  // Only the routing to the test server is copied, not the test authority, so the certificate
  // can't be verified.
  untrusted_settings.connect_to = tests::loopback_settings(http_client_builder(), tls).connect_to;
  auto untrusted = build_http_client(untrusted_settings);
  ASSERT_TRUE(untrusted);
  auto tls_failure = http_get(*untrusted, {.url = "https://example.org/stall-head"});
  ASSERT_FALSE(tls_failure);
  EXPECT_TRUE(text_of(tls_failure.error()).starts_with("error sending request for url (https://example.org/stall-head): SSL certificate problem"))
      << text_of(tls_failure.error());

  // A stopped request ends while it waits.
  std::atomic<bool> stop{false};
  // Sets the stop flag after 200 ms; the jthread joins when the test ends.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stop = true;
  });
  // The stop callback is checked while the head is awaited, and the request fails as Stopped.
  auto stopped = http_get(client, {.url = "https://example.org/stall-head", .stop = [&] { return stop.load(); }});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, HttpErrorKind::Stopped);
}

TEST(Http, RedirectsUpToTenOnlyToHttpAndNeverDownFromHttps) {
  tests::TestServer tls;
  tests::TestServer plain(false);
  // /r/N redirects to /r/N-1 until /r/0 answers.
  tls.server().Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0) return res.set_content("arrived", "text/plain");
    res.set_redirect("/r/" + std::to_string(n - 1), 302);
  });
  tls.server().Get("/down", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("http://example.org/plain"); });
  tls.server().Get("/file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
  tls.server().Get("/auth", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("https://storage.example.net/r/0"); });
  plain.server().Get("/up", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("https://example.org/r/1"); });
  plain.server().Get("/plain", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
  tls.start();
  plain.start();
  const auto client = client_for(tls, &plain);

  // Ten redirects are followed to the end.
  auto ten = http_get(client, {.url = "https://example.org/r/10"});
  ASSERT_TRUE(ten) << text_of(ten.error());
  EXPECT_EQ(ten->url().text, "https://example.org/r/0");
  EXPECT_EQ(ten->read_all().value_or(""), "arrived");

  // From /r/11 the hop out of /r/1 would be the eleventh, so the error names /r/1.
  auto eleven = http_get(client, {.url = "https://example.org/r/11"});
  ASSERT_FALSE(eleven);
  EXPECT_EQ(text_of(eleven.error()), "error following redirect for url (https://example.org/r/1): too many redirects");

  // http may lead up to https.
  auto up = http_get(client, {.url = "http://example.org/up"});
  ASSERT_TRUE(up) << text_of(up.error());
  EXPECT_EQ(up->url().text, "https://example.org/r/0");

  auto down = http_get(client, {.url = "https://example.org/down"});
  ASSERT_FALSE(down);
  EXPECT_EQ(text_of(down.error()),
            "error following redirect for url (https://example.org/down): refused a redirect to "
            "http://example.org/plain, which is not https");
  // The refused target was never requested from the plain server.
  for (const auto& s : plain.seen()) EXPECT_NE(s.path, "/plain");

  // A file: target is refused as a Redirect error.
  auto file = http_get(client, {.url = "https://example.org/file"});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind, HttpErrorKind::Redirect);

  const struct {
    std::string url;
    std::string text;
  } refused[] = {
      {"file:///etc/passwd", "builder error for url (file:///etc/passwd): URL scheme is not allowed"},
      {"ftp://example.org/a", "builder error for url (ftp://example.org/a): URL scheme is not allowed"},
      {"example.org/a", "builder error: relative URL without a base"},
  };
  // Other schemes and addresses without a scheme fail before any request is made.
  for (const auto& r : refused) {
    auto e = http_get(client, {.url = r.url});
    ASSERT_FALSE(e) << r.url;
    EXPECT_EQ(text_of(e.error()), r.text);
  }

  // An Authorization header stays with its origin.
  auto moved = http_get(client, {.url = "https://example.org/auth", .headers = {{"Authorization", "Bearer abc", true}}});
  ASSERT_TRUE(moved) << text_of(moved.error());
  const auto seen = tls.seen();
  ASSERT_GE(seen.size(), 2u);
  // The request before the last one carried the header; the last, to the other host, had none.
  EXPECT_EQ(seen[seen.size() - 2].authorization, "Bearer abc");
  EXPECT_EQ(seen.back().host, "storage.example.net");
  EXPECT_EQ(seen.back().authorization, "");
}

TEST(Http, TheSecondClientHandsRedirectsBack) {
  tests::TestServer tls;
  tls.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/there", 302); });
  tls.start();
  // A client that hands redirects back to the caller.
  const auto client = client_for(tls, nullptr, http_client_builder_without_redirects());
  auto response = http_get(client, {.url = "https://example.org/moved"});
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status(), 302);
  // Header names match regardless of case.
  EXPECT_EQ(response->header("LOCATION"), "/there");
  EXPECT_EQ(response->url().text, "https://example.org/moved");
  // A 3xx response is not a status error.
  EXPECT_FALSE(status_error(*response));
}

TEST(Http, TheSizeCapAnnouncedOrReceived) {
  tests::TestServer tls;
  tls.server().Get("/declared", [](const httplib::Request&, httplib::Response& res) {
    // 1000 bytes with a declared length.
    res.set_content(std::string(1000, 'x'), "application/octet-stream");
  });
  tls.server().Get("/undeclared", [](const httplib::Request&, httplib::Response& res) {
    // 1000 bytes in four writes of 250 with no declared length, then done.
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 1000) {
        sink.done();
        return true;
      }
      return sink.write(std::string(250, 'x').data(), 250);
    });
  });
  tls.start();
  const auto client = client_for(tls);

  auto exact = http_get(client, {.url = "https://example.org/declared", .max_body = 1000});
  ASSERT_TRUE(exact);
  // A body exactly at the cap is read in full.
  EXPECT_EQ(exact->read_all().value_or("").size(), 1000u);

  // A declared length over the cap makes http_get fail at once and report the length.
  auto announced = http_get(client, {.url = "https://example.org/declared", .max_body = 999});
  ASSERT_FALSE(announced);
  EXPECT_EQ(announced.error().kind, HttpErrorKind::TooLarge);
  EXPECT_EQ(announced.error().declared, 1000u);

  auto fits = http_get(client, {.url = "https://example.org/undeclared", .max_body = 1000});
  ASSERT_TRUE(fits);
  EXPECT_FALSE(fits->content_length());
  EXPECT_EQ(fits->read_all().value_or("").size(), 1000u);

  // Without a declared length the cap is hit while reading, and no length is reported.
  auto grown = http_get(client, {.url = "https://example.org/undeclared", .max_body = 999});
  ASSERT_TRUE(grown);
  auto body = grown->read_all();
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind, HttpErrorKind::TooLarge);
  EXPECT_FALSE(body.error().declared);
}

TEST(Http, AuthorizationIsNeverLogged) {
  tests::TestServer tls;
  tls.server().Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/b"); });
  tls.server().Get("/b", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  tls.start();
  const auto client = client_for(tls);

  std::vector<std::string> lines;
  {
    tests::LogCapture log("trace");
    // Logs at trace level through a same-origin redirect and a 404.
    auto response = http_get(client, {.url = "https://example.org/a", .headers = {{"Authorization", "Bearer s3cr3t-t0ken", true}}});
    ASSERT_TRUE(response);
    lines = log.all();
  }

  EXPECT_FALSE(lines.empty());
  for (const auto& l : lines) EXPECT_EQ(l.find("s3cr3t"), std::string::npos) << l;
  // The header still went out on the wire, kept across the same-origin redirect.
  EXPECT_EQ(tls.seen().back().authorization, "Bearer s3cr3t-t0ken");

  auto bad = http_get(client, {.url = "https://example.org/a", .headers = {{"Authorization", "Bearer a\nb", true}}});
  ASSERT_FALSE(bad);
  // A newline in a header value fails before anything is sent.
  EXPECT_EQ(text_of(bad.error()), "builder error: failed to parse header value");
}
