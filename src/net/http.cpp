// The HTTP layer: one private multi handle per request, driven by the thread
// that reads it, so the transfer moves only as fast as its reader.
#include "src/net/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/byte_buffer.h"
#include "platform/log.h"

namespace tarnwick::net {
namespace {

// The target every trace and debug line of this file is logged under, and the one checked before
// the trace line for a new request is built.
constexpr std::string_view log_target = "tarnwick::net";
// Longest wait in one round, which bounds how long a set stop flag goes unnoticed: a stop set
// during a quiet socket is seen within about 100 ms.
constexpr std::chrono::milliseconds poll_step{100};

// Folds only A to Z, so "Location" matches "location" while bytes above 0x7F must match exactly;
// std::ranges::equal also requires equal lengths.
bool ascii_iequal(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto l = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return l(x) == l(y);
  });
}

// Front loses spaces and tabs, back also loses CR and LF because curl hands each header line with
// its line ending; a blank line thus becomes empty, which on_header takes as the end of the
// headers.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// A header value as HTTP allows it: no control characters but tab.
bool valid_header_value(std::string_view v) {
  // Example: "a\tb" passes, while a value holding CR or LF fails, so a value cannot add a header
  // line; the unsigned cast lets bytes from 0x80 up pass.
  return std::ranges::none_of(v, [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7f;
  });
}

// Accepts only nonempty printable ASCII without space or the listed separators: "X-Token" passes,
// "X Token" and "Host:" fail, which keeps the "name: value" line built in start_transfer a single
// header.
bool valid_header_name(std::string_view n) {
  if (n.empty()) return false;
  return std::ranges::all_of(n, [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c > 0x20 && c < 0x7f && c != ':' && c != '(' && c != ')' && c != ',' && c != ';' && c != '"' &&
           c != '/' && c != '[' && c != ']' && c != '{' && c != '}' && c != '=' && c != '?' && c != '@' && c != '\\';
  });
}

// A cause is linked only for a nonempty text, so an empty message leaves the chain with one link;
// status and declared stay unset for the caller to fill.
HttpError make_error(HttpErrorKind kind, std::string url, std::optional<std::string> cause = std::nullopt) {
  HttpError e;
  e.kind = kind;
  e.url = std::move(url);
  if (cause && !cause->empty()) e.cause = core::Cause::of(std::move(*cause));
  return e;
}

}  // namespace

// The shared part of a client: its settings and what its requests share
// (DNS answers and TLS sessions).
struct HttpClientState {
  HttpSettings settings;
  // Lets every transfer of this client reuse DNS answers and TLS sessions; owned here and freed in
  // the destructor.
  CURLSH* share = nullptr;
  // Built once from settings.connect_to and handed to each request's handle; stays null when there
  // are no entries.
  curl_slist* connect_to = nullptr;
  // One mutex per kind of shared data, indexed by curl_lock_data, because transfers on different
  // threads use the same share handle.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  // Runs once the last HttpClient copy is gone; each Transfer keeps a copy, so the share outlives
  // every handle that uses it.
  ~HttpClientState() {
    if (share) curl_share_cleanup(share);
    curl_slist_free_all(connect_to);
  }
};

namespace {

// The access kind is ignored, so readers and writers alike take the lock exclusively; `user` is
// the state pointer set in build_http_client.
void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<HttpClientState*>(user)->locks[data].lock();
}
void unlock_share(CURL*, curl_lock_data data, void* user) { static_cast<HttpClientState*>(user)->locks[data].unlock(); }

}  // namespace

// One request in flight.
struct Transfer {
  // This copy keeps the share handle and the connect-to list alive for as long as the easy handle
  // refers to them.
  HttpClient client;
  // A multi handle for this transfer alone, so driving it advances only this request.
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  // Curl writes its detailed message here; zeroed so failure_text can tell when curl left none.
  char errbuf[CURL_ERROR_SIZE] = {};

  Url url;
  // The URL as errors and logs show it.
  std::string shown;
  std::optional<std::uint64_t> max_body;
  std::function<bool()> stop;

  // Stays 0 until a status line is parsed.
  int status = 0;
  // Holds only the headers of the latest answer; duplicates stay in arrival order.
  std::vector<std::pair<std::string, std::string>> headers;
  // Set by the blank line after a final answer's headers, or by the first body byte.
  bool headers_done = false;

  // What one round of the transfer brought in and the reader hasn't taken:
  // the bytes back to back in one buffer kept from round to round (mapped
  // memory: a round can bring megabytes, and growing a heap block that size
  // again and again costs page faults), and where each of curl's writes
  // ends, so the reader gets them one by one without an allocation per
  // piece. Curl runs only once all are taken, so this holds at most what one
  // round brings in.
  platform::ByteBuffer inbox;
  // Cumulative end offsets into inbox: writes of 3 then 5 bytes give {3, 8}, so piece 1 spans
  // bytes 3 to 8.
  std::vector<std::size_t> piece_ends;
  std::size_t next_piece = 0;
  // When set, the body goes straight from curl's buffer to this reader,
  // which gives false to stop the transfer.
  const std::function<bool(std::string_view)>* sink = nullptr;
  // Filled in by on_body, which can only hand curl a short count, and returned by read_each once
  // the transfer has finished.
  std::optional<HttpError> sink_failure;
  bool finished = false;
  CURLcode result = CURLE_OK;
  // Bytes handed to the reader on both paths, counted against max_body.
  std::uint64_t received = 0;

  // The easy handle leaves the multi before either is cleaned up; the header list goes last
  // because the easy handle may point at it until its cleanup.
  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(header_list);
  }

  // Curl calls this once per header line, status lines of interim and redirect answers included;
  // returning the full count lets the transfer go on.
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line = trim_ows(std::string_view(data, size * count));
    if (line.starts_with("HTTP/")) {
      // A new answer starts (after an interim 1xx one).
      t->headers.clear();
      t->headers_done = false;
      const auto space = line.find(' ');
      // Reads the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404; no
      // space, or no digits, gives 0.
      t->status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (line.empty()) {
      // After "HTTP/1.1 100 Continue" the blank line leaves headers_done false, so the wait goes
      // on to the final answer.
      if (t->status >= 200 || t->status == 0) t->headers_done = true;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      t->headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1))));
    }
    return size * count;
  }

  // Any count other than n makes curl end the transfer with a write error, which is how both the
  // cap and the reader stop it.
  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The first body byte also ends the headers, even when no blank line was seen.
    t->headers_done = true;
    if (n == 0) return 0;
    if (t->sink) {
      // In direct mode the cap is checked before the reader sees the bytes: with a cap of 10,
      // writes of 6 and 6 give 12 on the second, and those 6 never reach it.
      if (auto e = t->over_cap(n)) {
        t->sink_failure = std::move(*e);
        return 0;  // a short count ends the transfer
      }
      if (!(*t->sink)(std::string_view(data, n))) {
        t->sink_failure = make_error(HttpErrorKind::Stopped, t->shown, "stopped by the caller");
        return 0;
      }
      return n;
    }
    // Pausing the transfer here is unreliable with HTTP/2 in the libcurl of
    // Debian 12; the transfer waits instead by not being driven.
    if (!t->inbox.append(data, n)) return 0;  // out of memory: the transfer fails
    // Records where this write ends: with 8 bytes held, a 4-byte write adds the end 12.
    t->piece_ends.push_back(t->inbox.size());
    return n;
  }

  bool pending() const { return next_piece < piece_ends.size(); }

  // Counts `n` more bytes handed to the reader; the error once past the cap.
  std::optional<HttpError> over_cap(std::size_t n) {
    received += n;
    if (max_body && received > *max_body) {
      return make_error(HttpErrorKind::TooLarge, shown, fmt::format("the body is more than {} bytes", *max_body));
    }
    return std::nullopt;
  }

  // One round of the transfer: let curl work, then wait up to a step for
  // the socket.
  void step() {
    // Perform moves the transfer as far as it can without blocking; the message loop then drains
    // curl's queue, where DONE can only be this transfer's handle.
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
      if (m->msg == CURLMSG_DONE) {
        finished = true;
        result = m->data.result;
      }
    }
    // No wait when the reader has data or the transfer is over, so a reader is not held up by a
    // poll step.
    if (finished || pending()) return;
    // Returns early on socket activity; otherwise after poll_step.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(poll_step.count()), nullptr);
  }

  // Without a stop callback the transfer is never stopped.
  bool stopped() const { return stop && stop(); }

  // Prefers curl's detailed text in errbuf, falling back to the generic text for the result code.
  std::string failure_text() const {
    if (errbuf[0]) return errbuf;
    return curl_easy_strerror(result);
  }

  std::expected<void, HttpError> wait_for_headers() {
    // The stop flag is checked before every round, so a stop set during one round takes effect
    // before the next.
    while (!headers_done && !finished) {
      if (stopped()) return std::unexpected(make_error(HttpErrorKind::Stopped, shown, "stopped by the caller"));
      step();
    }
    // A failure before any header is a Request error; once headers are in, a later failure
    // surfaces through body_end as a Body error.
    if (finished && result != CURLE_OK && !headers_done) {
      return std::unexpected(make_error(HttpErrorKind::Request, shown, failure_text()));
    }
    // Also counts a transfer that ended cleanly without a final blank line as having its headers.
    headers_done = true;
    return {};
  }

  // Needs pending(): with ends {3, 8} and next_piece 1, it returns bytes 3 to 8; the view points
  // into inbox and lasts until empty_inbox.
  std::expected<std::optional<std::string_view>, HttpError> take_pending() {
    const std::size_t begin = next_piece == 0 ? 0 : piece_ends[next_piece - 1];
    const std::size_t end = piece_ends[next_piece++];
    // The cap is counted as pieces are handed out, so buffered bytes never taken do not count.
    if (auto e = over_cap(end - begin)) return std::unexpected(std::move(*e));
    return std::optional<std::string_view>(
        std::string_view(reinterpret_cast<const char*>(inbox.data()) + begin, end - begin));
  }

  // The next round starts with an empty inbox; the reader's last piece is
  // given up by asking for the next one.
  void empty_inbox() {
    // Clears the buffer and the piece bookkeeping together, so the offsets always describe what
    // inbox holds.
    inbox.drop_bytes();
    piece_ends.clear();
    next_piece = 0;
  }

  std::expected<void, HttpError> body_end() const {
    // A failure after the headers, including the write error from a short count, becomes a Body
    // error.
    if (result != CURLE_OK) return std::unexpected(make_error(HttpErrorKind::Body, shown, failure_text()));
    TLOG_TRACE(log_target, "The body of {} ended after {} bytes", shown, received);
    return {};
  }

  // Buffered pieces come first; only when every piece is taken is inbox emptied, which ends the
  // last returned view, and curl is driven again.
  std::expected<std::optional<std::string_view>, HttpError> next_chunk() {
    if (pending()) return take_pending();
    empty_inbox();
    for (;;) {
      if (finished) {
        if (auto end = body_end(); !end) return std::unexpected(std::move(end.error()));
        return std::optional<std::string_view>();
      }
      if (stopped()) return std::unexpected(make_error(HttpErrorKind::Stopped, shown, "stopped by the caller"));
      step();
      // A round that both buffered bytes and finished returns the bytes first; the end comes on a
      // later call once all are taken.
      if (pending()) return take_pending();
    }
  }

  // Two phases: pieces already buffered go through `take` with the cap applied, then on_body hands
  // every later write straight to `take`.
  std::expected<void, HttpError> read_each(const std::function<bool(std::string_view)>& take) {
    // First what came in with the headers or an earlier round.
    while (pending()) {
      auto piece = take_pending();
      if (!piece) return std::unexpected(std::move(piece.error()));
      if (!take(**piece)) return std::unexpected(make_error(HttpErrorKind::Stopped, shown, "stopped by the caller"));
    }
    empty_inbox();
    // Points at the caller's function only while this call runs; every exit clears it, so on_body
    // never calls `take` after this call returns.
    sink = &take;
    while (!finished) {
      if (stopped()) {
        sink = nullptr;
        return std::unexpected(make_error(HttpErrorKind::Stopped, shown, "stopped by the caller"));
      }
      step();
    }
    sink = nullptr;
    // The cap or reader error goes first, since curl's own result then says only that the write
    // failed.
    if (sink_failure) return std::unexpected(std::move(*sink_failure));
    return body_end();
  }
};

namespace {

// Makes a fresh easy and multi handle for each request and each redirect hop, setting every option
// before the handle is queued.
std::expected<std::unique_ptr<Transfer>, HttpError> start_transfer(const HttpClient& client, const Url& url,
                                                                   const HttpRequest& request) {
  auto t = std::make_unique<Transfer>();
  t->client = client;
  t->url = url;
  t->shown = shown_url(url);
  t->max_body = request.max_body;
  t->stop = request.stop;
  t->multi = curl_multi_init();
  t->easy = curl_easy_init();
  // On failure the unique_ptr's destructor frees whichever handle was made.
  if (!t->multi || !t->easy) return std::unexpected(make_error(HttpErrorKind::Builder, t->shown, "out of memory"));

  const auto& s = client->settings;
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, url.text.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // http_get follows redirects itself, so it can check each hop's scheme and drop private headers.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for its timeouts, as needed when transfers run on several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
  curl_easy_setopt(e, CURLOPT_USERAGENT, s.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  // Fewer than one byte per second over the whole period ends the transfer; the period rounds
  // milliseconds up to whole seconds, at least 1: 60000 gives 60, 1500 gives 2, 0 gives 1.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>((s.stall_timeout.count() + 999) / 1000)));
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  // A larger receive buffer, so fewer, larger writes reach on_body.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 65536L);
  curl_easy_setopt(e, CURLOPT_SHARE, client->share);
  if (!s.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, s.ca_file.c_str());
  if (client->connect_to) curl_easy_setopt(e, CURLOPT_CONNECT_TO, client->connect_to);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  // The raw pointer stays valid because the Transfer is on the heap and only its unique_ptr moves.
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  for (const auto& h : request.headers) {
    // Names and values were checked in http_get, so each entry stays one header line.
    const auto line = h.name + ": " + h.value;
    t->header_list = curl_slist_append(t->header_list, line.c_str());
  }
  if (t->header_list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list);
  if (curl_multi_add_handle(t->multi, e) != CURLM_OK) {
    return std::unexpected(make_error(HttpErrorKind::Builder, t->shown, "the request could not be queued"));
  }

  // Builds the line only when trace is on; sensitive headers show by name alone.
  if (platform::log::enabled(platform::log::Level::Trace, log_target)) {
    std::string names;
    for (const auto& h : request.headers) {
      names += names.empty() ? "" : ", ";
      names += h.sensitive ? h.name + " (sensitive)" : h.name + ": " + h.value;
    }
    TLOG_TRACE(log_target, "GET {} [{}]", t->shown, names);
  }
  return t;
}

// Headers that must not follow a redirect to another origin.
bool private_header(const HttpHeader& h) {
  // Drops a header flagged sensitive and the credential headers by name, compared ignoring ASCII
  // case.
  return h.sensitive || ascii_iequal(h.name, "authorization") || ascii_iequal(h.name, "cookie") ||
         ascii_iequal(h.name, "proxy-authorization");
}

}  // namespace

// Example: a 404 gives "HTTP status client error (404 Not Found) for url (…)"; every status below
// 500 counts as a client error.
std::string http_error_display(const HttpError& e) {
  std::string text;
  switch (e.kind) {
    case HttpErrorKind::Builder: text = "builder error"; break;
    case HttpErrorKind::Request: text = "error sending request"; break;
    case HttpErrorKind::Redirect: text = "error following redirect"; break;
    case HttpErrorKind::Body: text = "request or response body error"; break;
    case HttpErrorKind::Status:
      text = fmt::format("HTTP status {} error ({} {})", e.status < 500 ? "client" : "server", e.status,
                         status_reason(e.status));
      // A code without a known reason, such as 499, gives "HTTP status client error (499)" with no
      // empty reason.
      if (status_reason(e.status).empty()) text = fmt::format("HTTP status {} error ({})", e.status < 500 ? "client" : "server", e.status);
      break;
    case HttpErrorKind::TooLarge: text = "response body too large"; break;
    case HttpErrorKind::Stopped: text = "request stopped"; break;
  }
  if (!e.url.empty()) text += fmt::format(" for url ({})", e.url);
  return text;
}

core::Cause http_error_cause(const HttpError& e) {
  // The display text leads and the stored cause, copied, becomes the next link.
  core::Cause c = core::Cause::of(http_error_display(e));
  if (e.cause) c.next = std::make_shared<const core::Cause>(*e.cause);
  return c;
}

HttpSettings http_client_builder() {
  HttpSettings s;
  s.user_agent = "tarnwick/2.2.0";
  return s;
}

HttpSettings http_client_builder_without_redirects() {
  auto s = http_client_builder();
  // With 0, http_get hands 3xx answers back as they are.
  s.max_redirects = 0;
  return s;
}

void http_global_init() {
  static std::once_flag once;
  // call_once makes concurrent callers run curl_global_init exactly once; build_http_client calls
  // this too.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::expected<HttpClient, HttpError> build_http_client(const HttpSettings& settings) {
  http_global_init();
  auto state = std::make_shared<HttpClientState>();
  state->settings = settings;
  // Settings are checked before any curl object is made; the user agent goes out as a header, so
  // it must pass the same check.
  if (!valid_header_value(settings.user_agent)) {
    return std::unexpected(make_error(HttpErrorKind::Builder, {}, "failed to parse header value"));
  }
  if (!settings.ca_file.empty() && !std::filesystem::is_regular_file(settings.ca_file)) {
    return std::unexpected(make_error(HttpErrorKind::Builder, {},
                                      fmt::format("no certificate file at {}", core::path_text(settings.ca_file))));
  }
  state->share = curl_share_init();
  if (!state->share) return std::unexpected(make_error(HttpErrorKind::Builder, {}, "out of memory"));
  // The raw state pointer stays valid because the state owns the share and frees it in its
  // destructor.
  curl_share_setopt(state->share, CURLSHOPT_USERDATA, state.get());
  curl_share_setopt(state->share, CURLSHOPT_LOCKFUNC, &lock_share);
  curl_share_setopt(state->share, CURLSHOPT_UNLOCKFUNC, &unlock_share);
  // Only DNS answers and TLS sessions are shared across the client's transfers.
  curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  for (const auto& entry : settings.connect_to) state->connect_to = curl_slist_append(state->connect_to, entry.c_str());
  return HttpClient(std::move(state));
}

// Defined here, where Transfer is complete, since unique_ptr needs the full type to destroy it.
HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

// The status of the last answer, after any redirects followed.
int HttpResponse::status() const { return transfer_->status; }
// Comes from the table, not from the text the server sent.
std::string_view HttpResponse::reason() const { return status_reason(transfer_->status); }
const std::vector<std::pair<std::string, std::string>>& HttpResponse::headers() const { return transfer_->headers; }

// A linear scan in arrival order, so the first duplicate wins.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [n, v] : transfer_->headers) {
    if (ascii_iequal(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
  curl_off_t length = -1;
  // Curl gives -1 when the answer declares no length, for example a chunked body.
  if (curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

const Url& HttpResponse::url() const { return transfer_->url; }

std::expected<std::optional<std::string_view>, HttpError> HttpResponse::next_chunk() { return transfer_->next_chunk(); }

std::expected<void, HttpError> HttpResponse::read_each(const std::function<bool(std::string_view)>& take) {
  return transfer_->read_each(take);
}

std::expected<std::string, HttpError> HttpResponse::read_all() {
  std::string body;
  // Reserves the declared length only when it fits under the cap, so an oversized declaration
  // allocates nothing; read_each still enforces the cap.
  if (const auto n = content_length(); n && (!transfer_->max_body || *n <= *transfer_->max_body)) body.reserve(*n);
  auto read = read_each([&](std::string_view piece) {
    body.append(piece);
    return true;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return body;
}

// Each loop pass is one hop: check the URL, start a transfer, wait for headers, then follow a
// redirect or return the answer.
std::expected<HttpResponse, HttpError> http_get(const HttpClient& client, HttpRequest request) {
  auto url = parse_url(request.url);
  if (!url) return std::unexpected(make_error(HttpErrorKind::Builder, {}, url.error()));
  // Checked once, since later hops only remove headers.
  for (const auto& h : request.headers) {
    if (!valid_header_name(h.name) || !valid_header_value(h.value)) {
      return std::unexpected(make_error(HttpErrorKind::Builder, {}, "failed to parse header value"));
    }
  }
  const int max_redirects = client->settings.max_redirects;
  // With a limit of 10, ten redirects are followed and an eleventh redirect answer fails.
  for (int followed = 0;; ++followed) {
    if (!is_http(*url)) {
      return std::unexpected(make_error(HttpErrorKind::Builder, shown_url(*url), "URL scheme is not allowed"));
    }
    if (url->host.empty()) return std::unexpected(make_error(HttpErrorKind::Builder, shown_url(*url), "empty host"));
    auto transfer = start_transfer(client, *url, request);
    if (!transfer) return std::unexpected(std::move(transfer.error()));
    auto& t = **transfer;
    if (auto ok = t.wait_for_headers(); !ok) {
      TLOG_DEBUG(log_target, "GET {} failed: {}", t.shown, t.failure_text());
      return std::unexpected(std::move(ok.error()));
    }
    TLOG_DEBUG(log_target, "{} {} from {}", t.status, status_reason(t.status), t.shown);

    // The response owns the transfer from here, and `t` refers into it; on a redirect it is
    // destroyed at the end of the pass with its body unread.
    HttpResponse response(std::move(*transfer));
    const auto location = response.header("location");
    // A 3xx without Location, such as 304, is returned as is, and so is every 3xx when the limit
    // is 0.
    if (max_redirects > 0 && t.status >= 300 && t.status < 400 && location) {
      if (followed >= max_redirects) {
        return std::unexpected(make_error(HttpErrorKind::Redirect, t.shown, "too many redirects"));
      }
      auto next = resolve_url(*url, visible_header_value(*location));
      if (!next) return std::unexpected(make_error(HttpErrorKind::Redirect, t.shown, next.error()));
      // https to http is refused, while http to https is allowed.
      if (url->scheme == "https" && next->scheme != "https") {
        return std::unexpected(make_error(HttpErrorKind::Redirect, t.shown,
                                          fmt::format("refused a redirect to {}, which is not https", shown_url(*next))));
      }
      if (!is_http(*next)) {
        return std::unexpected(make_error(HttpErrorKind::Redirect, t.shown, "URL scheme is not allowed"));
      }
      // Once removed, the headers stay removed for all later hops, even one that returns to the
      // first origin.
      if (url_origin(*next) != url_origin(*url)) std::erase_if(request.headers, private_header);
      TLOG_TRACE(log_target, "{} redirects to {}", t.shown, shown_url(*next));
      url = std::move(*next);
      continue;
    }
    if (request.max_body) {
      // A declared length over the cap fails before any body is read, and the length is kept in
      // `declared` for the caller.
      if (const auto n = response.content_length(); n && *n > *request.max_body) {
        auto e = make_error(HttpErrorKind::TooLarge, t.shown,
                            fmt::format("the declared length {} is more than {} bytes", *n, *request.max_body));
        e.declared = *n;
        return std::unexpected(std::move(e));
      }
    }
    return response;
  }
}

std::optional<HttpError> status_error(const HttpResponse& response) {
  const int s = response.status();
  // Statuses 400 through 599 inclusive; the URL is that of the final answer.
  if (s < 400 || s > 599) return std::nullopt;
  auto e = make_error(HttpErrorKind::Status, shown_url(response.url()));
  e.status = s;
  return e;
}

std::string_view status_reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // An empty reason is what http_error_display checks to leave the reason out.
    default: return "";
  }
}

}  // namespace tarnwick::net
