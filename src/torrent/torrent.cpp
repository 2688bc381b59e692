// Adding torrents, listing magnet links, the progress reporter, choosing and
// removing a torrent's files.
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "core/torrent/listing.h"
#include "platform/log.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/torrent/library.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::torrent";
// Poll interval for the waits on the library: the removal check and the wait for applied
// priorities.
constexpr auto POLL = std::chrono::milliseconds(20);
// How long a request waits for the library to apply a change it was asked
// for; the caller's limit is shorter in practice.
constexpr auto APPLY_WAIT = std::chrono::seconds(300);

// Zero or negative rates from the library count as zero, so the unsigned figure never wraps.
std::uint64_t rate(int bytes_per_second) { return bytes_per_second > 0 ? static_cast<std::uint64_t>(bytes_per_second) : 0; }

// Reads one status snapshot of a torrent into the figures shown; the library calls here can throw,
// and every caller in this file catches.
ProgressCopy figures_of(const lt::torrent_handle& handle) {
  const auto st = handle.status();
  ProgressCopy p;
  if (st.errc) p.error = library_error_text(st.errc);
  p.checking = st.state == lt::torrent_status::checking_files || st.state == lt::torrent_status::checking_resume_data;
  // The library's totals, with negatives clamped to zero, stay as the figures when there is no
  // metadata or the per-file lists don't line up.
  p.total = st.total_wanted > 0 ? static_cast<std::uint64_t>(st.total_wanted) : 0;
  p.done = st.total_wanted_done > 0 ? static_cast<std::uint64_t>(st.total_wanted_done) : 0;
  if (st.has_metadata) {
    // The bytes of the chosen files themselves: the library's own totals
    // count whole pieces, which reach into the neighbouring files.
    const auto priorities = handle.get_file_priorities();
    // piece_granularity counts a file's bytes only from completed pieces, so a file's done figure
    // grows in whole-piece steps.
    const auto bytes = handle.file_progress(lt::torrent_handle::piece_granularity);
    const auto info = handle.torrent_file();
    if (info && priorities.size() == bytes.size()) {
      p.total = 0;
      p.done = 0;
      for (std::size_t i = 0; i < priorities.size(); ++i) {
        // Skipped files add nothing: two wanted files of 10 MB and 5 MB, with 4 MB done in the
        // first, give total 15 MB and done 4 MB.
        if (priorities[i] == lt::dont_download) continue;
        p.total += static_cast<std::uint64_t>(info->files().file_size(lt::file_index_t(static_cast<int>(i))));
        p.done += static_cast<std::uint64_t>(std::max<std::int64_t>(0, bytes[i]));
      }
    }
  }
  // While checking, done is the checked fraction of total: progress 0.4 over a 15 MB total shows 6
  // MB; the clamp keeps a value outside 0..1 from giving more than total.
  if (p.checking) {
    // The checked share of what is wanted.
    const double share = std::clamp(static_cast<double>(st.progress), 0.0, 1.0);
    p.done = static_cast<std::uint64_t>(share * static_cast<double>(p.total));
  }
  // Rates and peer counts are left at ProgressCopy's defaults for a torrent in error, checking or
  // paused.
  const bool running = !st.errc && !p.checking && !(st.flags & lt::torrent_flags::paused);
  if (running) {
    p.down = rate(st.download_payload_rate);
    p.up = rate(st.upload_payload_rate);
    p.connected = static_cast<std::uint32_t>(std::max(0, st.num_peers));
    // Connections not yet counted as peers show as connecting; a negative difference clamps to
    // zero.
    p.connecting = static_cast<std::uint32_t>(std::max(0, st.num_connections - st.num_peers));
  }
  p.finished = st.is_finished;
  return p;
}

// Hosts must be literal IP addresses: make_address does no name lookup, and an entry it cannot
// parse is dropped without error.
std::vector<lt::tcp::endpoint> endpoints(const std::vector<PeerAddress>& peers) {
  std::vector<lt::tcp::endpoint> out;
  for (const auto& p : peers) {
    lt::error_code ec;
    const auto address = lt::make_address(p.host, ec);
    if (!ec) out.emplace_back(address, p.port);
  }
  return out;
}

// Shared by the metadata wait and the add, so both start the torrent the same way and take the
// caller's peers.
void apply_common(lt::add_torrent_params& atp, const TorrentAddOptions& options) {
  // Started at once, and kept out of the library's queue.
  atp.flags &= ~lt::torrent_flags::paused;
  atp.flags &= ~lt::torrent_flags::auto_managed;
  // Only a given list touches atp.peers, and it replaces whatever peers the parameters already
  // held.
  if (options.initial_peers) atp.peers = endpoints(*options.initial_peers);
}

// Bencode string form, byte length, colon, then the bytes: "info" becomes 4:info; size() counts
// bytes, so non-ASCII text keeps a right length.
std::string bencoded(std::string_view text) { return fmt::format("{}:{}", text.size(), text); }

// A whole metainfo from an info section as received and the magnet's trackers.
std::vector<std::uint8_t> metainfo_of(lt::span<const char> info, const std::vector<std::string>& trackers) {
  // The keys go in sorted order (announce, announce-list, info) as bencode dictionaries require;
  // the info section is copied byte for byte, so its hash stays the one the magnet named.
  std::string out = "d";
  if (!trackers.empty()) {
    out += bencoded("announce") + bencoded(trackers.front());
    out += bencoded("announce-list") + "l";
    // Each tracker gets a tier of its own.
    for (const auto& t : trackers) out += "l" + bencoded(t) + "e";
    out += "e";
  }
  out += bencoded("info");
  out.append(info.data(), static_cast<std::size_t>(info.size()));
  out += "e";
  return {out.begin(), out.end()};
}

// Each call gives a new name from the process id and a counter, so two listings, in one process or
// in two, get different folders.
std::filesystem::path scratch_folder() {
  static std::atomic<unsigned> count{0};
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  // temp_directory_path fails when the folder it names is missing or not a folder; /tmp is used
  // then.
  if (ec) base = "/tmp";
  return base / fmt::format("tarnwick-listing-{}-{}", ::getpid(), ++count);
}

// Removes the torrent and waits until the session no longer holds it.
std::expected<void, std::string> remove_and_wait(lt::session& session, const lt::torrent_handle& handle,
                                                 const lt::sha1_hash& hash) {
  // A hash the session does not hold is an error before anything is removed, so the caller learns
  // the torrent was already gone.
  try {
    if (!session.find_torrent(hash).is_valid()) {
      return std::unexpected(library_error_text(lt::errors::invalid_torrent_handle));
    }
    // The session's remove_torrent only starts the removal; the loop checks every 20 ms until the
    // hash is no longer found, and gives torrent-stuck after APPLY_WAIT.
    session.remove_torrent(handle);
    const auto end = std::chrono::steady_clock::now() + APPLY_WAIT;
    while (session.find_torrent(hash).is_valid()) {
      if (std::chrono::steady_clock::now() > end) return std::unexpected(torrent_stuck_text());
      std::this_thread::sleep_for(POLL);
    }
    return {};
  } catch (...) {
    return std::unexpected(library_exception_text(std::current_exception()));
  }
}

// Refreshes the figures once a second while the progress record lives: each round posts the next
// with a one-second delay, and the chain ends once every owner has dropped the record or the
// runtime cannot be had.
void report_torrent_progress(TorrentRef handle, std::weak_ptr<DownloadProgress> weak) {
  auto progress = weak.lock();
  if (!progress) return;
  refresh_progress(handle->handle, *progress);
  // The strong reference is dropped before the next round is posted, so a pending round never
  // keeps the record alive.
  progress.reset();
  auto runtime = engine_runtime();
  if (!runtime) return;
  post_engine(
      **runtime, [handle = std::move(handle), weak = std::move(weak)]() mutable {
        report_torrent_progress(std::move(handle), std::move(weak));
      },
      std::chrono::seconds(1));
}

}  // namespace

// If select_torrent_files bumps the generation while status is being read, these figures predate
// the new priorities and are dropped instead of overwriting the newer ones.
void refresh_progress(const lt::torrent_handle& handle, DownloadProgress& progress) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(progress.mutex);
    generation = progress.generation;
  }
  try {
    // An invalid handle leaves the figures as they were.
    if (handle.is_valid()) {
      const auto figures = figures_of(handle);
      std::lock_guard lock(progress.mutex);
      if (progress.generation == generation) progress.figures = figures;
    }
  } catch (...) {
    // A torrent that left its session keeps its last figures.
  }
}

// Unlike refresh_progress, a failure comes back as text instead of keeping the old figures.
std::expected<ProgressCopy, std::string> torrent_statistics(const TorrentRef& handle) {
  try {
    return figures_of(handle->handle);
  } catch (...) {
    return std::unexpected(library_exception_text(std::current_exception()));
  }
}

std::expected<std::vector<std::uint8_t>, std::string> wait_for_torrent_metadata(const SessionRef& session,
                                                                                const std::string& magnet,
                                                                                const TorrentAddOptions& options,
                                                                                std::chrono::milliseconds nobody) {
  // The nobody bound counts from here, so parsing and adding count toward it.
  const auto start = std::chrono::steady_clock::now();
  lt::error_code ec;
  lt::add_torrent_params atp = lt::parse_magnet_uri(magnet, ec);
  // A magnet that does not parse fails before the session is touched.
  if (ec) return std::unexpected(library_error_text(ec));
  const auto hash = atp.info_hashes.get_best();
  auto& ses = *session->session;
  try {
    // A torrent the session holds already is not ours to list and remove.
    if (ses.find_torrent(hash).is_valid()) return std::unexpected(message_text("torrent-not-listed"));
    // The trackers are copied before atp is moved into the session, for the metainfo built
    // afterwards.
    const auto trackers = atp.trackers;
    apply_common(atp, options);
    // Nothing is downloaded: the torrent only fetches its metadata and
    // writes nothing, into a folder of its own that is deleted afterwards.
    atp.flags |= lt::torrent_flags::upload_mode;
    const auto scratch = scratch_folder();
    atp.save_path = scratch.string();
    const auto handle = ses.add_torrent(std::move(atp));
    std::shared_ptr<const lt::torrent_info> info;
    // Checks every 100 ms until the metadata arrives or nobody passes, so the wait can run past
    // nobody by up to one interval.
    while (!(info = handle.torrent_file())) {
      if (std::chrono::steady_clock::now() - start >= nobody) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::vector<std::uint8_t> bytes;
    if (info) bytes = metainfo_of(info->info_section(), trackers);
    // The torrent is removed and its scratch folder deleted whether or not metadata came.
    auto removed = remove_and_wait(ses, handle, hash);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    // No metadata within the bound gives torrent-nobody; with metadata, a failed removal is only
    // logged, since the bytes are still good.
    if (!info) return std::unexpected(message_text("torrent-nobody"));
    if (!removed) TLOG_WARN(LOG, "Could not take a listed torrent out of its session: {}", removed.error());
    return bytes;
  } catch (...) {
    return std::unexpected(library_exception_text(std::current_exception()));
  }
}

std::expected<AddedTorrent, std::string> add_torrent_to_session(const SessionRef& session,
                                                                const std::vector<std::uint8_t>& bytes,
                                                                const TorrentAddOptions& options) {
  // Options built for listing a magnet are refused here.
  if (options.list_only) return std::unexpected(message_text("torrent-only-listed"));
  try {
    // The listing is read first; the library's file count must match it, since files are addressed
    // by index on both sides.
    auto listing = core::read_torrent_listing(std::span<const std::uint8_t>(bytes));
    if (!listing) return std::unexpected(error_chain_text(listing.error()));
    lt::error_code ec;
    auto info = std::make_shared<lt::torrent_info>(
        lt::span<const char>(reinterpret_cast<const char*>(bytes.data()), static_cast<std::ptrdiff_t>(bytes.size())),
        ec, lt::from_span);
    if (ec) return std::unexpected(library_error_text(ec));
    const auto count = static_cast<std::size_t>(info->num_files());
    if (count != listing->files.size()) {
      return std::unexpected(fmt::format("the engine sees {} files where the torrent lists {}", count,
                                         listing->files.size()));
    }
    lt::add_torrent_params atp;
    atp.ti = info;
    // With no output folder, files go under the system's temporary folder.
    atp.save_path = options.output_folder ? *options.output_folder : std::filesystem::temp_directory_path().string();
    apply_common(atp, options);
    // Every file at its listing path: no "<name>/" folder above it, and its
    // name decoded as the listing decodes it, never changed by the library.
    for (std::size_t i = 0; i < count; ++i) {
      atp.renamed_files[lt::file_index_t(static_cast<int>(i))] = listing->files[i].path;
    }
    // With only_files, every file not named gets dont_download; an index past the end fails before
    // the torrent reaches the session, and a repeated index is harmless.
    if (options.only_files) {
      std::vector<lt::download_priority_t> priorities(count, lt::dont_download);
      for (auto i : *options.only_files) {
        if (i >= count) {
          return std::unexpected(fmt::format("file index {} is past the torrent's {} files", i, count));
        }
        priorities[i] = lt::default_priority;
      }
      atp.file_priorities = std::move(priorities);
    }
    // A held-piece list whose length differs from the piece count is treated as empty.
    if (!options.have_pieces.empty() && options.have_pieces.size() == static_cast<std::size_t>(info->num_pieces())) {
      atp.have_pieces.resize(info->num_pieces(), false);
      for (std::size_t i = 0; i < options.have_pieces.size(); ++i) {
        if (options.have_pieces[i]) atp.have_pieces.set_bit(lt::piece_index_t(static_cast<int>(i)));
      }
    }
    auto& ses = *session->session;
    const auto handle = ses.add_torrent(std::move(atp), ec);
    if (ec) return std::unexpected(library_error_text(ec));
    // The names the library holds must be the listing's.
    if (const auto held = handle.torrent_file()) {
      const auto& files = held->files();
      for (std::size_t i = 0; i < count; ++i) {
        const auto index = lt::file_index_t(static_cast<int>(i));
        if (files.pad_file_at(index)) continue;
        // A mismatch is only logged; the torrent stays added.
        if (files.file_path(index) != listing->files[i].path) {
          TLOG_WARN(LOG, "The engine holds {} where the torrent lists {}", files.file_path(index),
                    listing->files[i].path);
        }
      }
    }
    // The best info hash is kept with the handle, for remove_and_wait to look the torrent up.
    auto ref = std::make_shared<const TorrentHandle>(TorrentHandle{handle, handle.info_hashes().get_best()});
    auto progress = std::make_shared<DownloadProgress>();
    // Figures are read before the reporter starts, so the caller has them at once.
    progress->figures = figures_of(handle);
    {
      std::lock_guard lock(session->followed_mutex);
      // One torrent may be followed for several adds: each adds its record, and records whose
      // owners are gone are pruned first.
      auto [followed, fresh] = session->followed.try_emplace(handle);
      auto& records = followed->second.records;
      std::erase_if(records, [](const std::weak_ptr<DownloadProgress>& r) { return r.expired(); });
      records.push_back(progress);
      // A torrent the session already ran has found its peers.
      if (fresh && options.initial_peers && !options.initial_peers->empty()) followed->second.peers_given = true;
    }
    // A torrent whose check ended before it was followed here: its checked
    // alert found nothing to do.
    if (const auto state = handle.status().state;
        state != lt::torrent_status::checking_files && state != lt::torrent_status::checking_resume_data) {
      // The check is over or never ran, so its alert will not call the peers; call_given_peers
      // acts at most once per followed torrent.
      call_given_peers(*session, handle);
    }
    auto runtime = engine_runtime();
    if (runtime) {
      // The reporter holds the record only weakly, so it stops once every holder of the returned
      // record has let it go.
      post_engine(**runtime, [ref, weak = std::weak_ptr<DownloadProgress>(progress)]() mutable {
        report_torrent_progress(std::move(ref), std::move(weak));
      });
    }
    return AddedTorrent{session, std::move(ref), std::move(progress)};
  } catch (...) {
    return std::unexpected(library_exception_text(std::current_exception()));
  }
}

// Sets new file priorities, waits until the library reports them applied, then stores fresh
// figures under a new generation.
std::expected<void, std::string> select_torrent_files(const SessionRef& session, const TorrentRef& handle,
                                                      std::vector<std::size_t> files, const SharedProgress& progress) {
  try {
    const auto& h = handle->handle;
    const auto info = h.torrent_file();
    if (!info) return std::unexpected(library_error_text(lt::errors::no_metadata));
    const auto count = static_cast<std::size_t>(info->num_files());
    std::vector<lt::download_priority_t> priorities(count, lt::dont_download);
    for (auto i : files) {
      if (i >= count) return std::unexpected(fmt::format("file index {} is past the torrent's {} files", i, count));
      priorities[i] = lt::default_priority;
    }
    std::uint64_t before = 0;
    {
      std::lock_guard lock(session->alerts_mutex);
      // The count of priority alerts before the change; any later rise is taken as this request's
      // answer. An old error is cleared, so only one from this change is reported.
      before = session->priorities_applied[h];
      session->priority_errors.erase(h);
    }
    h.prioritize_files(priorities);
    h.resume();
    // The library applies priorities through its disk thread; the figures
    // count once it reports the new ones.
    const auto end = std::chrono::steady_clock::now() + APPLY_WAIT;
    for (;;) {
      // Alerts are pumped here as well as by the session's notify callback, with pump_mutex
      // keeping the two apart; the wait is cut to POLL, so a notify missed between pump and wait
      // costs at most 20 ms.
      pump_alerts(*session);
      std::unique_lock lock(session->alerts_mutex);
      if (session->priorities_applied[h] > before) {
        if (auto e = session->priority_errors.find(h); e != session->priority_errors.end()) {
          return std::unexpected(e->second);
        }
        break;
      }
      if (std::chrono::steady_clock::now() > end) return std::unexpected(torrent_stuck_text());
      session->alerts_seen.wait_for(lock, POLL);
    }
    const auto figures = figures_of(h);
    if (progress) {
      std::lock_guard lock(progress->mutex);
      // Bumping the generation makes any refresh_progress that read status before this point drop
      // its figures.
      ++progress->generation;
      progress->figures = figures;
    }
    return {};
  } catch (...) {
    return std::unexpected(library_exception_text(std::current_exception()));
  }
}

// The torrent stops being followed only after the session has let it go; on a failed removal it
// stays followed.
std::expected<void, std::string> remove_torrent(const SessionRef& session, const TorrentRef& handle) {
  try {
    auto removed = remove_and_wait(*session->session, handle->handle, handle->hash);
    if (removed) {
      std::lock_guard lock(session->followed_mutex);
      session->followed.erase(handle->handle);
    }
    return removed;
  } catch (...) {
    return std::unexpected(library_exception_text(std::current_exception()));
  }
}

// Runs the selection on the engine's threads under limits.request, sharing the engine's stuck
// flag; a timeout marks the engine stuck.
std::expected<void, std::string> select_files_bounded(const TorrentEngine& engine, const AddedTorrent& added,
                                                      std::vector<std::size_t> files, const EngineLimits& limits) {
  return call_engine<std::expected<void, std::string>>(
      engine.stuck,
      [added, files = std::move(files)]() mutable {
        return select_torrent_files(added.session, added.handle, std::move(files), added.progress);
      },
      limits.request);
}

// Runs the removal on the engine's threads under limits.request; a timeout marks the engine stuck,
// and later bounded requests then fail at once.
std::expected<void, std::string> remove_torrent_bounded(const TorrentEngine& engine, const AddedTorrent& added,
                                                        const EngineLimits& limits) {
  return call_engine<std::expected<void, std::string>>(
      engine.stuck, [added] { return remove_torrent(added.session, added.handle); }, limits.request);
}

}  // namespace tarnwick
