#include <libtorrent/alert_types.hpp>
#include <libtorrent/extensions.hpp>
#include <libtorrent/peer_request.hpp>
#include <libtorrent/settings_pack.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/log.h"
#include "src/torrent/library.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::torrent";

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string_view(v) != "0";
}

// Refuses every piece request: with no unchoke slots the library still
// unchokes one peer at a time optimistically, and this keeps that peer from
// getting any piece data.
struct NoPieces final : lt::peer_plugin {
  bool on_request(lt::peer_request const&) override { return true; }
};
struct NoPiecesTorrent final : lt::torrent_plugin {
  std::shared_ptr<lt::peer_plugin> new_connection(lt::peer_connection_handle const&) override {
    return std::make_shared<NoPieces>();
  }
};

void destroy_session(EngineSession* session) {
  // Ending a session waits for its network thread: never on a caller's thread.
  auto runtime = engine_runtime();
  if (runtime) {
    post_engine(**runtime, [session] { delete session; });
  } else {
    delete session;
  }
}

}  // namespace

lt::settings_pack session_settings(const SessionOptions& options) {
  lt::settings_pack pack;  // the library's defaults but for what follows
  pack.set_int(lt::settings_pack::alert_mask,
               lt::alert_category::error | lt::alert_category::status | lt::alert_category::storage);
  // Keep the connection to a seeder once our selection is complete: the
  // next selection of the same torrent reuses it instead of waiting about a
  // minute to reconnect.
  pack.set_bool(lt::settings_pack::close_redundant_connections, false);
  // Check the files a torrent finds already there (a resumed download, a
  // repair's readied copies) on a thread per core with several pieces in
  // flight, as our own client check does: the library's defaults hash one
  // piece at a time on one thread.
  pack.set_int(lt::settings_pack::hashing_threads, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  pack.set_int(lt::settings_pack::checking_mem_usage, 2048);  // 32 MiB, in blocks of 16 KiB
  if (!options.share) {
    // Nobody is ever unchoked and no piece is offered as allowed-fast: the
    // session downloads but sends no piece data. (An upload rate limit of 0
    // would mean no limit.)
    pack.set_int(lt::settings_pack::unchoke_slots_limit, 0);
    pack.set_int(lt::settings_pack::allowed_fast_set_size, 0);
  }
  if (options.local) {
    pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    // Connect to loopback peers over TCP. The library otherwise tries uTP
    // first, and its uTP yields to any queueing delay and pays for every
    // small packet: a seeder on this machine gave about 25 MB/s over uTP, a
    // tenth of what TCP carries. Out on the network uTP stays the library's
    // choice (it gives way to the player's other traffic and reaches peers
    // that only speak it); peers connecting over uTP are accepted either way.
    pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
  }
  return pack;
}

std::string library_error_text(const lt::error_code& error) { return error.message(); }

void call_given_peers(EngineSession& session, const lt::torrent_handle& handle) {
  {
    std::lock_guard lock(session.followed_mutex);
    const auto it = session.followed.find(handle);
    if (it == session.followed.end() || !it->second.peers_given || it->second.peers_called) return;
    it->second.peers_called = true;
  }
  try {
    // Nobody is connected to a torrent that was checking: pausing it drops
    // nothing, and resuming it calls its peers at once.
    handle.pause();
    handle.resume();
  } catch (...) {
    // Removed meanwhile.
  }
}

void pump_alerts(EngineSession& session) {
  std::lock_guard pump(session.pump_mutex);
  std::vector<lt::alert*> alerts;
  session.session->pop_alerts(&alerts);
  std::vector<lt::torrent_handle> checked;
  std::vector<lt::torrent_handle> finished;
  {
    bool seen = false;
    std::lock_guard lock(session.alerts_mutex);
    for (auto* a : alerts) {
      if (auto* prio = lt::alert_cast<lt::file_prio_alert>(a)) {
        ++session.priorities_applied[prio->handle];
        if (prio->error) session.priority_errors[prio->handle] = library_error_text(prio->error);
        seen = true;
      } else if (auto* ready = lt::alert_cast<lt::torrent_checked_alert>(a)) {
        checked.push_back(ready->handle);
      } else if (auto* done = lt::alert_cast<lt::torrent_finished_alert>(a)) {
        finished.push_back(done->handle);
      }
    }
    if (seen) session.alerts_seen.notify_all();
  }
  for (const auto& handle : checked) call_given_peers(session, handle);
  for (const auto& handle : finished) {
    std::vector<std::shared_ptr<DownloadProgress>> records;
    {
      std::lock_guard lock(session.followed_mutex);
      if (const auto it = session.followed.find(handle); it != session.followed.end()) {
        for (const auto& weak : it->second.records) {
          if (auto record = weak.lock()) records.push_back(std::move(record));
        }
      }
    }
    for (const auto& record : records) refresh_progress(handle, *record);
  }
}

std::string library_exception_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return e.code().message();
  } catch (...) {
    return engine_failure_text(std::current_exception());
  }
}

std::vector<PeerAddress> peers_from_environment() {
  const char* v = std::getenv("TARNWICK_PEERS");
  return v ? parse_peer_list(v) : std::vector<PeerAddress>{};
}

SessionOptions torrent_session_options(bool share) {
  return SessionOptions{.share = share, .local = env_set("TARNWICK_TORRENT_LOCAL")};
}

std::expected<SessionRef, std::string> create_session(const SessionOptions& options) {
  try {
    SessionRef session(new EngineSession, destroy_session);
    session->options = options;
    lt::session_params params(session_settings(options));
    session->session = std::make_unique<lt::session>(std::move(params));
    if (!options.share) {
      session->session->add_extension([](lt::torrent_handle const&, lt::client_data_t) {
        return std::shared_ptr<lt::torrent_plugin>(std::make_shared<NoPiecesTorrent>());
      });
    }
    std::weak_ptr<EngineSession> weak = session;
    session->session->set_alert_notify([weak] {
      // Called on the library's thread: the alerts are taken on ours.
      auto runtime = engine_runtime();
      if (!runtime) return;
      post_engine(**runtime, [weak] {
        if (auto s = weak.lock()) pump_alerts(*s);
      });
    });
    return session;
  } catch (...) {
    return std::unexpected(library_exception_text(std::current_exception()));
  }
}

std::expected<TorrentEngine, std::string> start_torrent_session(const EngineLimits& limits) {
  // OpenSSL 3 has its default provider without being asked: no TLS step.
  TorrentEngine engine;
  engine.make_options = torrent_session_options;
  const auto options = engine.make_options(true);
  auto session = call_engine<std::expected<SessionRef, std::string>>(
      engine.stuck, [options] { return create_session(options); }, limits.request);
  if (!session) return std::unexpected(std::move(session.error()));
  engine.session = std::move(*session);
  return engine;
}

std::expected<SessionRef, std::string> unshared_session_of(const TorrentEngine& engine, const EngineLimits& limits) {
  std::lock_guard turn(engine.unshared_session->mutex);
  if (engine.unshared_session->session) return engine.unshared_session->session;
  const auto options = engine.make_options(false);
  auto session = call_engine<std::expected<SessionRef, std::string>>(
      engine.stuck, [options] { return create_session(options); }, limits.request);
  if (!session) return std::unexpected(std::move(session.error()));
  engine.unshared_session->session = *session;
  TLOG_DEBUG(LOG, "Started the BitTorrent session that shares nothing");
  return *session;
}

}  // namespace tarnwick
