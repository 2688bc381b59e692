#pragma once
// Where a client's torrent comes from (a magnet link, the address of a
// .torrent file, or a file) and fetching its metainfo from there.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "src/net/http.h"
#include "src/torrent/engine.h"

namespace tarnwick {

namespace torrent_source {
struct Magnet {
  std::string text;  // the whole trimmed text, "magnet:" included
  bool operator==(const Magnet&) const = default;
};
struct Url {
  std::string text;  // "http://" or "https://" and the rest, trimmed
  bool operator==(const Url&) const = default;
};
struct File {
  std::filesystem::path path;
  bool operator==(const File&) const = default;
};
}  // namespace torrent_source
using TorrentSource = std::variant<torrent_source::Magnet, torrent_source::Url, torrent_source::File>;

// Tells what a typed or stored text is; never fails.
TorrentSource parse_torrent_source(std::string_view text);
// The source as shown, logged and stored: the link or address as held, or the path.
std::string torrent_source_text(const TorrentSource& source);

// The largest .torrent body taken from an address.
inline constexpr std::uint64_t MAX_TORRENT_BYTES = 16'777'216;

// The application's HTTP client, or the text of why there is none.
using TorrentWebClient = std::expected<net::HttpClient, std::string>;

struct FetchedTorrent {
  std::vector<std::uint8_t> bytes;
  std::optional<TorrentEngine> engine;  // the one used or started for a magnet; else the one given
};

// The metainfo of any source, or the text to show. A magnet link is listed
// by the given engine unless it is missing or stuck, else by a new one.
// Blocking: run it on the blocking pool.
std::expected<FetchedTorrent, std::string> fetch_torrent_file(std::vector<PeerAddress> peers,
                                                              TorrentWebClient web_client, TorrentSource source,
                                                              std::optional<TorrentEngine> engine,
                                                              const EngineLimits& limits = {});

}  // namespace tarnwick
