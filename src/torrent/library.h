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
#include <vector>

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
  // The torrents added for downloading, followed by pump_alerts: their
  // progress records are refreshed as soon as the library says a torrent
  // finished (the reporter's next pass may be up to a second away), and a
  // torrent given initial peers calls them as soon as its files are checked.
  // The library calls a new torrent's peers at once only on its first
  // tracker answer or when it resumes; peers given with the torrent wait for
  // its connection scheduler, which runs once a second.
  struct Followed {
    std::vector<std::weak_ptr<DownloadProgress>> records;
    bool peers_given = false;
    bool peers_called = false;
  };
  std::mutex followed_mutex;
  std::map<lt::torrent_handle, Followed> followed;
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

// Takes the session's alerts, counts the answers waited for, calls the
// initial peers of the torrents that were checked and refreshes the progress
// records of those that finished.
void pump_alerts(EngineSession& session);

// Has a torrent given initial peers, and checked, call them now; once per
// torrent, whether its checked alert or its adding comes first.
void call_given_peers(EngineSession& session, const lt::torrent_handle& handle);

// One pass of the progress reporter: the library's figures of the torrent,
// written into the record unless a file selection wrote newer ones while
// they were taken.
void refresh_progress(const lt::torrent_handle& handle, DownloadProgress& progress);

// The error's text followed by each cause after ": ".
std::string library_error_text(const lt::error_code& error);
std::string library_exception_text(const std::exception_ptr& error);

}  // namespace tarnwick
