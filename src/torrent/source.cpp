/*
 * Fetches a torrent's metainfo bytes from one of three sources and hands them back with the engine
 * to pass on. fetch_torrent_file picks the branch by the variant's alternative: a file is read
 * whole with POSIX calls, an address is fetched with the application's HTTP client under
 * MAX_TORRENT_BYTES, and a magnet link is listed on the engine's threads through call_engine under
 * limits.metadata. Only the magnet branch may start an engine; the other two return the engine
 * they were given untouched. Every error comes back as text ready to show.
 */
#include "src/torrent/source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "core/error.h"
#include "src/i18n.h"
#include "src/net/fetch.h"

namespace tarnwick {

namespace {

std::expected<FetchedTorrent, std::string> fetch_file(const std::filesystem::path& path,
                                                      std::optional<TorrentEngine> engine) {
  // Builds the shown text for an errno value: the path, then the system's message for that value.
  auto failed = [&](int error) {
    return std::unexpected(
        fmt::format("{}: {}", core::path_text(path), std::error_code(error, std::generic_category()).message()));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // O_CLOEXEC keeps the descriptor from being inherited by any program started through exec
  // meanwhile.
  if (fd < 0) return failed(errno);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close, which may overwrite it.
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
    // A read of zero bytes is end of file; an empty file gives an empty byte vector, not an error.
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return FetchedTorrent{std::move(bytes), std::move(engine)};
}

std::string too_big(const std::string& url) {
  return message_text_with("torrent-too-big", {{"url", MessageValue(url)}});
}

std::expected<FetchedTorrent, std::string> fetch_url(const TorrentWebClient& client, const std::string& url,
                                                     std::optional<TorrentEngine> engine) {
  // A missing client carries the text of why there is none; it is given back as is.
  if (!client) return std::unexpected(client.error());
  // The body is taken chunk by chunk and given up at the first byte past the
  // limit, whether the answer declared its length or not; a cut body is
  // never handed on.
  net::HttpRequest request{.url = url, .headers = {}, .max_body = MAX_TORRENT_BYTES, .stop = {}};
  auto response = net::http_get(*client, std::move(request));
  if (!response) {
    // Passing the body cap comes back as TooLarge and shows as torrent-too-big with the address;
    // any other failure shows the client's own text.
    if (response.error().kind == net::HttpErrorKind::TooLarge) return std::unexpected(too_big(url));
    return std::unexpected(net::http_error_text(response.error()));
  }
  // A status the client counts as an error is refused before the body is read.
  if (auto status = net::status_error(*response)) return std::unexpected(net::http_error_text(*status));
  auto body = response->read_all();
  if (!body) {
    if (body.error().kind == net::HttpErrorKind::TooLarge) return std::unexpected(too_big(url));
    return std::unexpected(net::http_error_text(body.error()));
  }
  // Checked again here whatever the client did with max_body: a body of exactly MAX_TORRENT_BYTES
  // passes, one byte more is refused.
  if (body->size() > MAX_TORRENT_BYTES) return std::unexpected(too_big(url));
  return FetchedTorrent{std::vector<std::uint8_t>(body->begin(), body->end()), std::move(engine)};
}

std::expected<FetchedTorrent, std::string> fetch_magnet(const std::vector<PeerAddress>& peers,
                                                        const std::string& magnet, std::optional<TorrentEngine> given,
                                                        const EngineLimits& limits) {
  std::optional<TorrentEngine> engine;
  // Same test as engine_to_use: a given engine is kept only when it has a session and a clear
  // stuck flag.
  if (given && given->session && !given->stuck->load()) {
    engine = std::move(given);
  } else {
    auto started = start_torrent_session(limits);
    if (!started) return std::unexpected(std::move(started.error()));
    engine = std::move(*started);
  }
  TorrentAddOptions options;
  options.list_only = true;
  // list_only makes add_torrent_to_session refuse these options; here they only carry the peers
  // into the metadata wait.
  if (!peers.empty()) options.initial_peers = peers;
  using Bytes = std::expected<std::vector<std::uint8_t>, std::string>;
  // Two bounds apply: the request itself waits at most limits.nobody for metadata, while this
  // caller gives up after limits.metadata; with the defaults of 120 s and 150 s, the request has
  // 30 s left for removal and cleanup before the engine is marked stuck.
  auto bytes = call_engine<Bytes>(
      engine->stuck,
      [session = engine->session, magnet, options, nobody = limits.nobody] {
        return wait_for_torrent_metadata(session, magnet, options, nobody);
      },
      limits.metadata);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The engine goes back even when it was started here, so later steps reuse it instead of
  // starting another.
  return FetchedTorrent{std::move(*bytes), std::move(engine)};
}

}  // namespace

std::expected<FetchedTorrent, std::string> fetch_torrent_file(std::vector<PeerAddress> peers,
                                                              TorrentWebClient web_client, TorrentSource source,
                                                              std::optional<TorrentEngine> engine,
                                                              const EngineLimits& limits) {
  if (const auto* file = std::get_if<torrent_source::File>(&source)) return fetch_file(file->path, std::move(engine));
  if (const auto* url = std::get_if<torrent_source::Url>(&source)) return fetch_url(web_client, url->text, std::move(engine));
  // Anything that is neither a file nor an address is a magnet; the variant has just these three
  // alternatives, so std::get cannot throw here.
  return fetch_magnet(peers, std::get<torrent_source::Magnet>(source).text, std::move(engine), limits);
}

}  // namespace tarnwick
