/*
 * Reads and writes the launcher's copies of client torrents, each named by its info hash inside a
 * kept folder. read_kept_torrent reads the copy through read_whole; when that fails it builds a
 * magnet link and asks the peers for the metainfo instead. Either way the bytes are parsed into a
 * listing whose info hash must match the torrent's. Only bytes fetched from peers are written back
 * through write_kept_torrent, and the engine goes out with the result: the one passed in, or the
 * one the fetch returned.
 */
#include "src/download/kept.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "core/atomic_write.h"
#include "core/error.h"
#include "platform/log.h"
#include "src/download/source_text.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/torrent/source.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {
constexpr const char* LOG = "tarnwick::download";

// Reads to end of file in 64 KiB chunks, retrying reads that a signal interrupted; the descriptor
// is closed on every path out of the loop.
std::expected<std::vector<std::uint8_t>, std::error_code> read_whole(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The error is captured before close, which may change errno.
      const std::error_code error(errno, std::generic_category());
      ::close(fd);
      return std::unexpected(error);
    }
    // A zero-byte read is end of file, so an empty file gives an empty vector, not an error.
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}
}  // namespace

bool is_kept_info_hash(std::string_view info_hash) {
  // The check also keeps path separators and dots out of the file name that kept_copy_path builds
  // from the hash.
  if (info_hash.size() != 40) return false;
  for (char c : info_hash) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<fs::path> kept_copy_path(const fs::path& folder, std::string_view info_hash) {
  if (!is_kept_info_hash(info_hash)) return std::nullopt;
  return folder / fmt::format("{}.torrent", info_hash);
}

std::expected<void, std::string> write_kept_torrent(const fs::path& path, const SharedBytes& bytes) {
  std::error_code ec;
  // A bare file name has no parent, so no folder is made for it.
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("{}: {}", core::path_text(path.parent_path()), ec.message()));
  }
  // A null pointer writes an empty file.
  const std::string_view view = bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())
                                      : std::string_view();
  if (auto written = core::write_atomically(path, view); !written) {
    return std::unexpected(error_chain_text(written.error()));
  }
  return {};
}

std::expected<KeptTorrent, std::string> read_kept_torrent(const std::vector<PeerAddress>& peers,
                                                          const core::ClientTorrent& torrent,
                                                          const fs::path& kept_folder,
                                                          std::optional<TorrentEngine> engine) {
  const auto path = kept_copy_path(kept_folder, torrent.info_hash);
  // A hash that gets no path counts as a failed read with invalid_argument, so the torrent is
  // still fetched from the peers below.
  std::expected<std::vector<std::uint8_t>, std::error_code> read =
      path ? read_whole(*path) : std::unexpected(std::make_error_code(std::errc::invalid_argument));
  bool from_peers = false;
  std::vector<std::uint8_t> bytes;
  if (read) {
    bytes = std::move(*read);
  } else {
    TLOG_INFO(LOG, "The launcher's copy of the torrent of {} can't be read ({}: {}): asking the peers sharing it",
              torrent.name, path ? core::path_text(*path) : torrent.info_hash, read.error().message());
    const TorrentSource source = parse_torrent_source(torrent.source);
    std::string magnet;
    if (const auto* m = std::get_if<torrent_source::Magnet>(&source)) {
      magnet = m->text;
    } else {
      // Any other source gets a magnet link built from the bare info hash, e.g.
      // "magnet:?xt=urn:btih:" followed by the hash.
      magnet = fmt::format("magnet:?xt=urn:btih:{}", torrent.info_hash);
    }
    auto fetched = fetch_torrent_file(peers, std::unexpected(std::string("a magnet link needs no web address")),
                                      torrent_source::Magnet{magnet}, std::move(engine));
    if (!fetched) {
      return std::unexpected(message_text_with(
          "download-torrent-of-failed", {{"name", torrent.name}, {"error", fetched.error()}}));
    }
    bytes = std::move(fetched->bytes);
    // The engine was moved into the fetch, so the one it hands back takes its place.
    engine = std::move(fetched->engine);
    from_peers = true;
  }
  auto listing = core::read_torrent_listing(std::span<const std::uint8_t>(bytes));
  if (!listing) return std::unexpected(error_chain_text(listing.error()));
  // Both a kept copy and fetched bytes go through this check; a copy holding another torrent is
  // refused, not used.
  if (listing->info_hash != torrent.info_hash) {
    return std::unexpected(message_text_with("download-torrent-other",
                                             {{"info_hash", listing->info_hash}, {"name", torrent.name}}));
  }
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // A copy read from disk is not rewritten. If keeping fetched bytes fails, the whole read fails
  // even though the bytes are in hand.
  if (from_peers && path) {
    if (auto kept = write_kept_torrent(*path, shared); !kept) return std::unexpected(kept.error());
  }
  return KeptTorrent{std::move(shared), std::make_shared<const core::TorrentListing>(std::move(*listing)),
                     std::move(engine)};
}

}  // namespace tarnwick
