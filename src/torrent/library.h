#pragma once
// Inside src/torrent only: the library's session and torrent handle behind
// our opaque names.
#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/torrent/engine.h"

namespace tarnwick {

struct EngineSession {
  std::unique_ptr<lt::session> session;
  SessionOptions options;
  // The library's answers to file selections, counted per torrent, taken
  // from its alerts by pump_alerts.
  std::mutex pump_mutex;
  std::mutex alerts_mutex;
  std::condition_variable alerts_seen;
  std::map<lt::torrent_handle, std::uint64_t> priorities_applied;
  std::map<lt::torrent_handle, std::string> priority_errors;
  ~EngineSession() {
    if (session) session->set_alert_notify({});
  }
};

struct TorrentHandle {
  lt::torrent_handle handle;
  lt::sha1_hash hash;  // the torrent's id in its session
};

// The library's settings for a session of these options.
lt::settings_pack session_settings(const SessionOptions& options);

// Takes the session's alerts and counts the answers waited for.
void pump_alerts(EngineSession& session);

// The error's text followed by each cause after ": ".
std::string library_error_text(const lt::error_code& error);
std::string library_exception_text(const std::exception_ptr& error);

}  // namespace tarnwick
