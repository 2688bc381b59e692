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

// The code point at `pos` and its length in bytes, for the white space trim.
bool white_space_at(std::string_view text, std::size_t pos, std::size_t& length, bool from_end) {
  static constexpr char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001,
                                        0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                        0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  auto encode = [](char32_t c) {
    std::string out;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  };
  for (char32_t c : spaces) {
    const auto bytes = encode(c);
    const bool match = from_end ? (pos >= bytes.size() && text.substr(pos - bytes.size(), bytes.size()) == bytes)
                                : text.substr(pos, bytes.size()) == bytes;
    if (match) {
      length = bytes.size();
      return true;
    }
  }
  return false;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t length = 0;
  while (!text.empty() && white_space_at(text, 0, length, false)) text.remove_prefix(length);
  while (!text.empty() && white_space_at(text, text.size(), length, true)) text.remove_suffix(length);
  return text;
}

std::expected<FetchedTorrent, std::string> fetch_file(const std::filesystem::path& path,
                                                      std::optional<TorrentEngine> engine) {
  auto failed = [&](int error) {
    return std::unexpected(
        fmt::format("{}: {}", core::path_text(path), std::error_code(error, std::generic_category()).message()));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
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
  if (!client) return std::unexpected(client.error());
  // The body is taken chunk by chunk and given up at the first byte past the
  // limit, whether the answer declared its length or not; a cut body is
  // never handed on.
  net::HttpRequest request{.url = url, .headers = {}, .max_body = MAX_TORRENT_BYTES, .stop = {}};
  auto response = net::http_get(*client, std::move(request));
  if (!response) {
    if (response.error().kind == net::HttpErrorKind::TooLarge) return std::unexpected(too_big(url));
    return std::unexpected(net::http_error_text(response.error()));
  }
  if (auto status = net::status_error(*response)) return std::unexpected(net::http_error_text(*status));
  auto body = response->read_all();
  if (!body) {
    if (body.error().kind == net::HttpErrorKind::TooLarge) return std::unexpected(too_big(url));
    return std::unexpected(net::http_error_text(body.error()));
  }
  if (body->size() > MAX_TORRENT_BYTES) return std::unexpected(too_big(url));
  return FetchedTorrent{std::vector<std::uint8_t>(body->begin(), body->end()), std::move(engine)};
}

std::expected<FetchedTorrent, std::string> fetch_magnet(const std::vector<PeerAddress>& peers,
                                                        const std::string& magnet, std::optional<TorrentEngine> given,
                                                        const EngineLimits& limits) {
  std::optional<TorrentEngine> engine;
  if (given && given->session && !given->stuck->load()) {
    engine = std::move(given);
  } else {
    auto started = start_torrent_session(limits);
    if (!started) return std::unexpected(std::move(started.error()));
    engine = std::move(*started);
  }
  TorrentAddOptions options;
  options.list_only = true;
  if (!peers.empty()) options.initial_peers = peers;
  using Bytes = std::expected<std::vector<std::uint8_t>, std::string>;
  auto bytes = call_engine<Bytes>(
      engine->stuck,
      [session = engine->session, magnet, options, nobody = limits.nobody] {
        return wait_for_torrent_metadata(session, magnet, options, nobody);
      },
      limits.metadata);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return FetchedTorrent{std::move(*bytes), std::move(engine)};
}

}  // namespace

TorrentSource parse_torrent_source(std::string_view text) {
  const auto trimmed = trim_white_space(text);
  if (trimmed.empty()) return torrent_source::File{};
  if (trimmed.starts_with("magnet:")) return torrent_source::Magnet{std::string(trimmed)};
  if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) return torrent_source::Url{std::string(trimmed)};
  if (trimmed.starts_with("file://")) return torrent_source::File{std::filesystem::path(std::string(trimmed.substr(7)))};
  return torrent_source::File{std::filesystem::path(std::string(trimmed))};
}

std::string torrent_source_text(const TorrentSource& source) {
  if (const auto* m = std::get_if<torrent_source::Magnet>(&source)) return m->text;
  if (const auto* u = std::get_if<torrent_source::Url>(&source)) return u->text;
  return core::path_text(std::get<torrent_source::File>(source).path);
}

std::expected<FetchedTorrent, std::string> fetch_torrent_file(std::vector<PeerAddress> peers,
                                                              TorrentWebClient web_client, TorrentSource source,
                                                              std::optional<TorrentEngine> engine,
                                                              const EngineLimits& limits) {
  if (const auto* file = std::get_if<torrent_source::File>(&source)) return fetch_file(file->path, std::move(engine));
  if (const auto* url = std::get_if<torrent_source::Url>(&source)) return fetch_url(web_client, url->text, std::move(engine));
  return fetch_magnet(peers, std::get<torrent_source::Magnet>(source).text, std::move(engine), limits);
}

}  // namespace tarnwick
