/*
 * Runs the download's session step: finds an engine, readies the staging folder, picks the session
 * and adds the torrent through a bounded engine request. run_session_task first asks engine_to_use
 * for a live engine, so a missing or stuck one is replaced by start_torrent_session before
 * anything else happens. The listing read from the bytes decides between the engine's shared
 * session and the one that shares nothing. The add runs on the engine's threads under
 * limits.request, and an add that answers too late is removed there by the late callback. Each
 * failure becomes a message text; on success the engine goes back with the torrent, so the caller
 * can reuse it.
 */
#include "src/torrent/session_task.h"

#include <system_error>

#include "core/error.h"
#include "core/torrent/listing.h"
#include "platform/log.h"
#include "src/errors.h"
#include "src/i18n.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::torrent";

// Puts an error text inside the download-begin-failed message, so every failure after the engine
// has started shows under the same heading.
std::string begin_failed(std::string error) {
  return message_text_with("download-begin-failed", {{"error", MessageValue(std::move(error))}});
}

}  // namespace

std::expected<TorrentEngine, std::string> engine_to_use(std::optional<TorrentEngine> engine,
                                                        const EngineLimits& limits) {
  // An engine is reused only when it has a session and its stuck flag is clear; the flag is never
  // cleared, so a stuck engine is always replaced here.
  if (engine && engine->session && !engine->stuck->load()) return std::move(*engine);
  return start_torrent_session(limits);
}

std::expected<std::pair<TorrentEngine, AddedTorrent>, std::string> run_session_task(SessionTaskInput input,
                                                                                    const EngineLimits& limits) {
  auto engine = engine_to_use(std::move(input.engine), limits);
  if (!engine) {
    return std::unexpected(message_text_with("download-engine-failed", {{"error", MessageValue(engine.error())}}));
  }
  std::error_code ec;
  // create_directories reports no error when the folder already exists, so a second task for the
  // same staging folder goes on.
  std::filesystem::create_directories(input.staging, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", core::path_text(input.staging), ec.message()));
  // The listing is read here only to count pieces; add_torrent_to_session reads the same bytes
  // again on the engine's threads.
  auto listing = core::read_torrent_listing(std::span<const std::uint8_t>(input.bytes));
  if (!listing) return std::unexpected(begin_failed(error_chain_text(listing.error())));
  SessionRef session = engine->session;
  // Only here is the session that shares nothing used; it is created on first use under the same
  // stuck flag and limit as the add.
  if (listing->pieces.size() >= UNSHARED_PIECES) {
    TLOG_INFO(LOG, "{} has too many pieces to share: downloading it sharing nothing", listing->name);
    auto unshared = unshared_session_of(*engine, limits);
    if (!unshared) return std::unexpected(begin_failed(unshared.error()));
    session = std::move(*unshared);
  }
  TorrentAddOptions options;
  options.overwrite = true;
  options.only_files = std::move(input.files);
  options.have_pieces = std::move(input.held);
  options.output_folder = core::path_text(input.staging);
  // An empty peer list leaves initial_peers unset, so apply_common adds no peers to the torrent's
  // parameters.
  if (!input.peers.empty()) options.initial_peers = std::move(input.peers);
  using Added = std::expected<AddedTorrent, std::string>;
  // The bytes and options are moved into the request, which may outlive this call; the late
  // callback gets the added torrent only when this wait has already timed out.
  auto added = call_engine<Added>(
      engine->stuck,
      [session, bytes = std::move(input.bytes), options = std::move(options)] {
        return add_torrent_to_session(session, bytes, options);
      },
      limits.request,
      [](Added& late) {
        // Nobody waits for this torrent any more: left in, it would download
        // into a staging folder about to be deleted, and upload.
        if (!late) return;
        // late->session is the session the torrent went into, so a torrent in the unshared session
        // is removed from that one.
        if (auto removed = remove_torrent(late->session, late->handle); !removed) {
          TLOG_WARN(LOG, "Could not take a late torrent out of its session: {}", removed.error());
        }
      });
  if (!added) return std::unexpected(begin_failed(added.error()));
  return std::pair{std::move(*engine), std::move(*added)};
}

}  // namespace tarnwick
