#pragma once
// The HTTP layer on libcurl: clients built once and shared, GET requests
// whose status and headers come first and whose body then streams chunk by
// chunk as the reader asks for it (so a slow reader slows the transfer, and
// nothing piles up in memory), with an optional cap on the body's size.
//
// Every call here blocks its thread until the answer (or the next chunk) is
// there: run it on the blocking pool (a stream's producer, a blocking job),
// never on the runtime's worker threads or the GUI thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "src/net/url.h"

namespace tarnwick::net {

// What a client is built from; `http_client_builder` gives the program's
// settings, which tests may then shorten and point at a loopback server.
struct HttpSettings {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{15'000};
  // A read that receives nothing for this long fails; the whole request has
  // no limit.
  std::chrono::milliseconds stall_timeout{60'000};
  // Redirects the client follows (never from https to another scheme); 0:
  // a redirect answer comes back to the caller.
  int max_redirects = 10;
  // Test seams: certificates to trust in place of the system's, and
  // CURLOPT_CONNECT_TO entries ("github.com:443:127.0.0.1:4431") that take a
  // real host to a loopback server with the address and origin unchanged.
  std::filesystem::path ca_file;
  std::vector<std::string> connect_to;
};

// The program's settings: user agent "tarnwick/2.2.0", 15 s to connect, a
// read failing after 60 s without a byte, up to 10 redirects.
HttpSettings http_client_builder();
// The same settings with redirects left to the caller.
HttpSettings http_client_builder_without_redirects();

// The layer's failures, with the texts the user sees.
enum class HttpErrorKind {
  Builder,   // "builder error": the request can't be made
  Request,   // "error sending request": connection, TLS, protocol, no answer in time
  Redirect,  // "error following redirect"
  Body,      // "request or response body error": the body broke off
  Status,    // "HTTP status client error (404 Not Found)" / "server error"
  TooLarge,  // the body is over the request's cap
  Stopped,   // the caller stopped the request
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Request;
  std::string url;  // the address as shown (no user info, query or fragment); may be empty
  std::optional<core::Cause> cause;
  int status = 0;                         // Status
  std::optional<std::uint64_t> declared;  // TooLarge: the length the answer declared
};

// The error's own text, "error sending request for url (https://…)".
std::string http_error_display(const HttpError& error);
// The error as a chain of causes, for error_chain_text.
core::Cause http_error_cause(const HttpError& error);

struct HttpClientState;
// A built client: cheap to copy, safe to use from any number of threads.
using HttpClient = std::shared_ptr<const HttpClientState>;

// Builds a client; libcurl takes proxies from the environment.
std::expected<HttpClient, HttpError> build_http_client(const HttpSettings& settings);

// Prepares libcurl for the process; call once before any thread starts.
void http_global_init();

struct HttpHeader {
  std::string name;
  std::string value;
  bool sensitive = false;  // never logged (Authorization)
};

struct HttpRequest {
  std::string url;
  std::vector<HttpHeader> headers;
  // The largest body the caller takes: a larger declared length fails before
  // the body is read, a body that grows past it fails at that chunk.
  std::optional<std::uint64_t> max_body;
  // Polled while the request waits; when it gives true the request ends with
  // Stopped.
  std::function<bool()> stop;
};

struct Transfer;

// An answer whose status and headers are in and whose body is still to read.
class HttpResponse {
 public:
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  int status() const;
  // The status's standard reason ("Not Found"), whatever the server sent.
  std::string_view reason() const;
  const std::vector<std::pair<std::string, std::string>>& headers() const;
  // The first header of that name (ASCII case ignored).
  std::optional<std::string_view> header(std::string_view name) const;
  // The length the answer declares, when it declares one.
  std::optional<std::uint64_t> content_length() const;
  // The address the answer came from, after the redirects followed.
  const Url& url() const;

  // The next piece of the body, valid until the next call; nothing at its
  // end. The transfer goes on only while the reader asks for more.
  std::expected<std::optional<std::string_view>, HttpError> next_chunk();
  // Hands the rest of the body to `take` piece by piece, straight from the
  // transfer's own buffer (each piece valid only during its call), and
  // returns once the body has ended; `take` gives false to stop, which ends
  // the read with Stopped. The fastest way to read a large body.
  std::expected<void, HttpError> read_each(const std::function<bool(std::string_view)>& take);
  // The rest of the body in one text.
  std::expected<std::string, HttpError> read_all();

 private:
  friend std::expected<HttpResponse, HttpError> http_get(const HttpClient&, HttpRequest);
  explicit HttpResponse(std::unique_ptr<Transfer> transfer);
  std::unique_ptr<Transfer> transfer_;
};

// Sends a GET and waits for the status and headers; redirects are followed
// as the client's settings say.
std::expected<HttpResponse, HttpError> http_get(const HttpClient& client, HttpRequest request);

// The status error of an answer from 400 to 599, else nothing.
std::optional<HttpError> status_error(const HttpResponse& response);

// The standard reason of a status code, empty for an unknown one.
std::string_view status_reason(int status);

}  // namespace tarnwick::net

namespace tarnwick {
// The shared client, or the text saying why it could not be built.
using WebClientSlot = std::expected<net::HttpClient, std::string>;
}  // namespace tarnwick
