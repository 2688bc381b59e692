#pragma once
// The BitTorrent engine behind a small interface of our own: sessions, adding
// torrents (by metainfo or, listed only, by magnet link), their progress,
// choosing and removing their files. No type of the library leaves
// src/torrent, and its exceptions are caught here. Every request below is
// an engine request: run it through `call_engine` (or use the tasks that do).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/download/progress.h"
#include "src/torrent/runtime.h"

namespace tarnwick {

// A session of the engine; its last reference is released on the engine's threads.
struct EngineSession;
using SessionRef = std::shared_ptr<EngineSession>;
// A torrent of a session, as the engine names it.
struct TorrentHandle;
using TorrentRef = std::shared_ptr<const TorrentHandle>;

// A peer's address: an IPv4 or IPv6 address text and a port.
struct PeerAddress {
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const PeerAddress&) const = default;
};
// "host:port" or "[v6]:port", comma-separated; entries that don't read are skipped.
std::vector<PeerAddress> parse_peer_list(std::string_view text);
// The test seam TARNWICK_PEERS; empty when unset.
std::vector<PeerAddress> peers_from_environment();

// The session options: the library's defaults but for sharing; `local` (the
// test seam TARNWICK_TORRENT_LOCAL) keeps the session on 127.0.0.1 without
// DHT, local discovery or port mapping.
struct SessionOptions {
  bool share = true;
  bool local = false;
  bool operator==(const SessionOptions&) const = default;
};
SessionOptions torrent_session_options(bool share);

// Creates a session with the system's temporary folder as default output
// folder (an engine request).
std::expected<SessionRef, std::string> create_session(const SessionOptions& options);

// The once-only cell of the unshared session: one creator at a time; a
// failed creation leaves it empty.
struct UnsharedSessionCell {
  std::mutex mutex;
  SessionRef session;
};

// The engine handle; copies share everything.
struct TorrentEngine {
  SessionRef session;
  std::shared_ptr<UnsharedSessionCell> unshared_session = std::make_shared<UnsharedSessionCell>();
  std::function<SessionOptions(bool)> make_options = torrent_session_options;
  StuckFlag stuck = std::make_shared<std::atomic<bool>>(false);
};

// A new engine with its shared session. Blocking: call from the blocking pool.
std::expected<TorrentEngine, std::string> start_torrent_session(const EngineLimits& limits = {});
// The engine's unshared session, created on first need. Blocking.
std::expected<SessionRef, std::string> unshared_session_of(const TorrentEngine& engine,
                                                           const EngineLimits& limits = {});

struct TorrentAddOptions {
  bool list_only = false;
  bool overwrite = false;
  std::optional<std::vector<std::size_t>> only_files;
  std::optional<std::string> output_folder;
  std::optional<std::vector<PeerAddress>> initial_peers;
  // Per piece, whether the output folder already holds it intact, as read
  // and hashed by the caller: the engine then reads nothing to check and
  // fetches only the rest. Empty (or not one per piece): the engine checks
  // what it finds itself.
  std::vector<bool> have_pieces;
};

// A torrent as added to a session.
struct AddedTorrent {
  SessionRef session;
  TorrentRef handle;
  SharedProgress progress;
};

// Lists a magnet link: adds it downloading nothing, waits up to `nobody` for
// its metadata, and gives a whole metainfo (the info section as received and
// the magnet's trackers). The torrent never stays in the session.
std::expected<std::vector<std::uint8_t>, std::string> wait_for_torrent_metadata(
    const SessionRef& session, const std::string& magnet, const TorrentAddOptions& options,
    std::chrono::milliseconds nobody = std::chrono::milliseconds(120'000));

// Adds a torrent for downloading, every file at its listing path under the
// output folder, and starts its progress reporter.
std::expected<AddedTorrent, std::string> add_torrent_to_session(const SessionRef& session,
                                                                const std::vector<std::uint8_t>& bytes,
                                                                const TorrentAddOptions& options);

// Downloads only `files` from now on; the progress record gets the new
// figures and its generation raised once the engine has the new priorities.
std::expected<void, std::string> select_torrent_files(const SessionRef& session, const TorrentRef& handle,
                                                      std::vector<std::size_t> files, const SharedProgress& progress);

// Takes the torrent out of its session, keeping its files; waits until the
// engine confirms.
std::expected<void, std::string> remove_torrent(const SessionRef& session, const TorrentRef& handle);

// The engine's figures of a torrent now.
std::expected<ProgressCopy, std::string> torrent_statistics(const TorrentRef& handle);

// The bounded forms: `call_engine` with the engine's stuck flag and limit.
std::expected<void, std::string> select_files_bounded(const TorrentEngine& engine, const AddedTorrent& added,
                                                      std::vector<std::size_t> files,
                                                      const EngineLimits& limits = {});
std::expected<void, std::string> remove_torrent_bounded(const TorrentEngine& engine, const AddedTorrent& added,
                                                        const EngineLimits& limits = {});

}  // namespace tarnwick
