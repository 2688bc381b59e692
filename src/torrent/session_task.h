#pragma once
// The download's engine session task: makes sure an engine runs, makes the
// staging folder, chooses the session (torrents too large to share go to the
// one that shares nothing) and adds the torrent with the files to fetch.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/torrent/engine.h"

namespace tarnwick {

// Torrents of this many pieces or more are downloaded sharing nothing: their
// bitfield message would pass the library's 16,500-byte limit on peer messages.
inline constexpr std::size_t UNSHARED_PIECES = 131'961;

struct SessionTaskInput {
  std::optional<TorrentEngine> engine;
  std::vector<std::uint8_t> bytes;
  std::filesystem::path staging;
  std::vector<std::size_t> files;
  std::vector<PeerAddress> peers;
  std::vector<bool> held;  // per piece, held intact in the staging folder; empty: the engine checks
};

// The engine used (the given one, or a new one in place of none or a stuck
// one) with the added torrent, or the text to show. A torrent whose add
// answers after its limit is taken out of its session when that answer comes.
// Blocking: run it on the blocking pool.
std::expected<std::pair<TorrentEngine, AddedTorrent>, std::string> run_session_task(SessionTaskInput input,
                                                                                    const EngineLimits& limits = {});

// The given engine unless it is missing or stuck, else a new one.
std::expected<TorrentEngine, std::string> engine_to_use(std::optional<TorrentEngine> engine,
                                                        const EngineLimits& limits = {});

}  // namespace tarnwick
