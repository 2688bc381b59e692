#pragma once
// BitTorrent peers for the engine tests, all on 127.0.0.1 with DHT, local
// discovery and port mapping off: a libtorrent session of the test process
// seeding a fixture client, and hand-made torrents.
#include <gtest/gtest.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/torrent/listing.h"
#include "src/torrent/engine.h"
#include "src/torrent/library.h"
#include "tests/core/torrent_fixture.h"

namespace tests {

// The settings our own sessions get under TARNWICK_TORRENT_LOCAL.
inline lt::settings_pack loopback_pack(bool share = true) {
  return tarnwick::session_settings({.share = share, .local = true});
}

// Waits up to `limit` for `done`.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A temporary folder removed at the end.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    static int count = 0;
    path = std::filesystem::temp_directory_path() / ("tarnwick-engine-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(++count));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Adds a torrent whose files lie under `save_path` and waits until it seeds.
inline lt::torrent_handle seed(lt::session& session, const std::string& torrent, const std::filesystem::path& save_path) {
  lt::add_torrent_params atp;
  atp.ti = std::make_shared<lt::torrent_info>(lt::span<const char>(torrent.data(), static_cast<long>(torrent.size())),
                                              lt::from_span);
  atp.save_path = save_path.string();
  atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  auto handle = session.add_torrent(std::move(atp));
  EXPECT_TRUE(eventually([&] { return handle.status().is_seeding; }));
  return handle;
}

// A fixture client at `<root>/Client` and its torrent, seeded by a session of
// the test process.
struct Seeder {
  TempFolder root;
  std::vector<std::string> files;
  std::string torrent;
  std::unique_ptr<lt::session> session;
  lt::torrent_handle handle;

  explicit Seeder(bool share = true) {
    files = tarnwick::core::testing::make_fixture_client(root.path / "Client");
    torrent = tarnwick::core::testing::make_torrent(root.path / "Client");
    session = std::make_unique<lt::session>(lt::session_params(loopback_pack(share)));
    handle = seed(*session, torrent, root.path);
  }
  std::vector<std::uint8_t> bytes() const { return {torrent.begin(), torrent.end()}; }
  tarnwick::PeerAddress peer() const { return {"127.0.0.1", session->listen_port()}; }
  std::string info_hash() const {
    return tarnwick::core::read_torrent_listing(torrent)->info_hash;
  }
};

// A single-file torrent of `pieces` pieces of 16 KiB; no data behind it.
inline std::vector<std::uint8_t> hand_made_torrent(std::size_t pieces) {
  const std::string name = "Huge";
  std::string info = "d6:lengthi" + std::to_string(pieces * 16384) + "e4:name" + std::to_string(name.size()) + ":" +
                     name + "12:piece lengthi16384e6:pieces" + std::to_string(pieces * 20) + ":";
  for (std::size_t i = 0; i < pieces; ++i) {
    std::string digest(20, '\0');
    for (int b = 0; b < 8; ++b) digest[static_cast<std::size_t>(b)] = static_cast<char>((i >> (8 * b)) & 0xFF);
    info += digest;
  }
  info += "e";
  const std::string all = "d4:info" + info + "e";
  return {all.begin(), all.end()};
}

}  // namespace tests
