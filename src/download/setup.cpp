/*
 * Prepares the torrent a download or check works from. It fetches or reads back the torrent bytes,
 * parses them into a listing that must hold a client, picks the folder to download into, and
 * records the torrent's source in the client's folder. Each entry point returns a FoundTorrent
 * bundling the folder, the bytes and listing as shared constant data, the engine, an optional
 * updated ClientTorrent and whether the folder counts as made. Failures come back as text ready to
 * show. set_up_check_against and refetch_client_torrent may also write a kept copy of the bytes
 * under the info hash.
 */
#include "src/download/setup.h"

#include <system_error>

#include <fmt/format.h>

#include "core/clients/facts.h"
#include "core/error.h"
#include "core/torrent/layout.h"
#include "core/torrent/records.h"
#include "platform/log.h"
#include "src/download/kept.h"
#include "src/download/source_text.h"
#include "src/errors.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::download";
// The byte limit torrent_folder_name cuts a folder name to.
constexpr std::size_t NAME_MAX_BYTES = 255;

std::string fetch_failed(const std::string& error) {
  return message_text_with("download-torrent-failed", {{"error", error}});
}

// One UTF-8 character at `i`: its code point and length (a stray byte counts alone).
std::pair<char32_t, std::size_t> next_char(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
  // 11110xxx four. A continuation or invalid lead byte, or a sequence running past the end, counts
  // alone with its own value as the code point.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  if (n == 1) return {b, 1};
  // 0x7F >> n keeps the lead byte's payload bits, and each following byte adds its low six bits.
  // For example, "é" is C3 A9: 0xC3 & 0x1F = 0x03, and (0x03 << 6) | 0x29 = 0xE9.
  char32_t c = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {c, n};
}

// These are the code points with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A decoded character is kept with its original bytes, so the name can be edited and cut per
// character and then rebuilt byte for byte.
struct Piece {
  char32_t c;
  std::string bytes;
};

std::vector<Piece> characters(std::string_view s) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < s.size();) {
    auto [c, n] = next_char(s, i);
    out.push_back({c, std::string(s.substr(i, n))});
    i += n;
  }
  return out;
}

void trim_end(std::vector<Piece>& pieces) {
  // Trailing dots and white space are popped repeatedly, so "v1. ." ends as "v1".
  while (!pieces.empty() && (pieces.back().c == '.' || pieces.back().c == ' ' || is_white_space(pieces.back().c))) {
    pieces.pop_back();
  }
}

// The client root's place: the found root, the empty text without one.
std::string client_root_of(const core::TorrentListing& listing) {
  return core::find_client_root(listing.files).value_or("");
}

FoundTorrent found_of(fs::path folder, std::optional<core::ClientTorrent> torrent, SharedBytes bytes,
                      core::TorrentListing listing, std::optional<TorrentEngine> engine, bool made) {
  // The listing moves into a shared const object so later steps share one listing.
  return FoundTorrent{std::move(folder), std::move(torrent), std::move(bytes),
                      std::make_shared<const core::TorrentListing>(std::move(listing)), std::move(engine), made};
}

}  // namespace

std::expected<core::TorrentListing, std::string> read_client_listing(const std::vector<std::uint8_t>& bytes) {
  auto listing = core::read_torrent_listing(std::span<const std::uint8_t>(bytes));
  if (!listing) {
    return std::unexpected(message_text_with("download-not-torrent", {{"error", error_chain_text(listing.error())}}));
  }
  // A torrent that parses is still refused when no client executable is found among its files.
  if (!core::find_client_exe(listing->files)) return std::unexpected(message_text("download-no-client"));
  return std::move(*listing);
}

std::expected<bool, std::string> folder_is_taken(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A missing folder counts as free.
  if (ec == std::errc::no_such_file_or_directory) return false;
  // Any other failure to open, such as the path being a file, comes back as "{path}: {error}".
  if (ec) return std::unexpected(fmt::format("{}: {}", core::path_text(folder), ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error while stepping counts as taken, as does the first entry other than ".download".
    if (ec) return true;
    if (it->path().filename() == ".download") continue;
    return true;
  }
  return !ec ? false : true;
}

std::string torrent_folder_name(std::string_view name, std::string_view fallback) {
  auto pieces = characters(name);
  for (auto& p : pieces) {
    // C0 controls, DEL, C1 controls and the ASCII characters <>:"/\|?* become "_". A stray byte
    // keeps its own value as code point, so stray bytes 0x80–0x9F become "_" too.
    const bool control = p.c <= 0x1F || (p.c >= 0x7F && p.c <= 0x9F);
    const bool reserved = p.c < 0x80 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(p.c)) != std::string_view::npos;
    if (control || reserved) p = {U'_', "_"};
  }
  std::size_t first = 0;
  while (first < pieces.size() && is_white_space(pieces[first].c)) ++first;
  // Only white space is trimmed at the start; leading dots stay. For example, " Game: v1. " ends
  // as "Game_ v1".
  pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(first));
  trim_end(pieces);
  // A name the file system can hold: at most 255 bytes, cut between characters.
  std::size_t bytes = 0, keep = 0;
  // Characters are kept while their bytes fit. For example, 128 two-byte characters keep 127 (254
  // bytes), since the 128th would reach 256.
  for (; keep < pieces.size() && bytes + pieces[keep].bytes.size() <= NAME_MAX_BYTES; ++keep) bytes += pieces[keep].bytes.size();
  if (keep < pieces.size()) {
    pieces.resize(keep);
    // The cut may leave a dot or blank at the end, so trimming runs again.
    trim_end(pieces);
  }
  std::string out;
  for (const auto& p : pieces) out += p.bytes;
  // A name made only of dots and white space leaves nothing, so the fallback is used.
  return out.empty() ? std::string(fallback) : out;
}

std::string make_magnet_link(const TorrentSource& source, const core::TorrentListing& listing) {
  // Only a file source gets a magnet link, built from the info hash, the percent-encoded name and
  // one tr parameter per tracker.
  if (!std::holds_alternative<torrent_source::File>(source)) return torrent_source_text(source);
  std::string link = fmt::format("magnet:?xt=urn:btih:{}&dn={}", listing.info_hash, core::percent_encode(listing.name));
  for (const auto& tracker : listing.trackers) link += fmt::format("&tr={}", core::percent_encode(tracker));
  return link;
}

std::expected<FoundTorrent, std::string> set_up_new_client(const fs::path& folder, TorrentSource source,
                                                           std::vector<PeerAddress> peers, TorrentWebClient web_client,
                                                           std::optional<TorrentEngine> engine) {
  auto fetched = fetch_torrent_file(std::move(peers), std::move(web_client), std::move(source), std::move(engine));
  if (!fetched) return std::unexpected(fetch_failed(fetched.error()));
  auto listing = read_client_listing(fetched->bytes);
  if (!listing) return std::unexpected(listing.error());
  auto taken = folder_is_taken(folder);
  if (!taken) return std::unexpected(taken.error());
  fs::path target = folder;
  bool made = false;
  // The chosen folder is used as is when it is missing or holds only ".download". made is true
  // only when nothing exists at the path; since symlink_status is used, a dangling symlink counts
  // as existing.
  if (!*taken) {
    std::error_code ec;
    made = !fs::exists(fs::symlink_status(folder, ec));
  } else {
    // A taken folder gets a sub-folder named after the torrent, with the info hash as fallback
    // name. That sub-folder must itself be free, and it is marked as made.
    target = folder / torrent_folder_name(listing->name, listing->info_hash);
    auto sub_taken = folder_is_taken(target);
    if (!sub_taken) return std::unexpected(sub_taken.error());
    if (*sub_taken) {
      return std::unexpected(message_text_with("download-folder-taken", {{"folder", core::path_text(target)}}));
    }
    made = true;
  }
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(fetched->bytes));
  return found_of(std::move(target), std::nullopt, std::move(bytes), std::move(*listing), std::move(fetched->engine),
                  made);
}

std::expected<FoundTorrent, std::string> set_up_resume(const core::ClientTorrent& torrent, const fs::path& kept_folder,
                                                       std::vector<PeerAddress> peers,
                                                       std::optional<TorrentEngine> engine) {
  // The torrent comes from the kept copy, and the already recorded folder is reused, not counted
  // as made.
  auto kept = read_kept_torrent(peers, torrent, kept_folder, std::move(engine));
  if (!kept) return std::unexpected(kept.error());
  return FoundTorrent{torrent.folder, std::nullopt, std::move(kept->bytes), std::move(kept->listing),
                      std::move(kept->engine), false};
}

std::expected<FoundTorrent, std::string> set_up_check_against(const fs::path& client, const fs::path& kept_folder,
                                                              std::vector<PeerAddress> peers,
                                                              TorrentWebClient web_client, TorrentSource source,
                                                              std::optional<TorrentEngine> engine) {
  // The source is copied before being moved into the fetch, because make_magnet_link needs it
  // afterwards.
  const TorrentSource given = source;
  auto fetched = fetch_torrent_file(std::move(peers), std::move(web_client), std::move(source), std::move(engine));
  if (!fetched) return std::unexpected(fetch_failed(fetched.error()));
  auto listing = read_client_listing(fetched->bytes);
  if (!listing) return std::unexpected(listing.error());
  const std::string root = client_root_of(*listing);
  const fs::path torrent_root = core::find_torrent_root(client, root);
  const auto relative = core::split_relative_path(client, torrent_root);
  // Splitting the client path against the found torrent root must give exactly the listing's
  // client root. Otherwise the error shows that root without trailing slashes, so "Game/" is shown
  // as "Game".
  if (!relative || *relative != root) {
    std::string folder = root;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return std::unexpected(
        message_text_with("download-client-folder", {{"client", folder}, {"root", core::path_text(client)}}));
  }
  TLOG_INFO(LOG, "Checking {} against {} from now on", core::path_text(client), listing->name);
  core::ClientTorrent torrent{listing->name, listing->info_hash, make_magnet_link(given, *listing), torrent_root, {},
                              false};
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(fetched->bytes));
  // A kept copy is written only when kept_copy_path gives a path. A failed write ends the set-up
  // before the source is noted.
  if (const auto path = kept_copy_path(kept_folder, listing->info_hash)) {
    if (auto kept = write_kept_torrent(*path, bytes); !kept) return std::unexpected(kept.error());
  }
  note_torrent_source(client, torrent);
  return found_of(torrent_root, std::move(torrent), std::move(bytes), std::move(*listing), std::move(fetched->engine),
                  false);
}

std::expected<FoundTorrent, std::string> refetch_client_torrent(const core::ClientTorrent& torrent, const fs::path& client,
                                                                const fs::path& kept_folder,
                                                                std::vector<PeerAddress> peers,
                                                                TorrentWebClient web_client,
                                                                std::optional<TorrentEngine> engine) {
  const TorrentSource source = parse_torrent_source(torrent.source);
  std::optional<std::vector<std::uint8_t>> bytes;
  std::optional<core::TorrentListing> listing;
  // A magnet source is not fetched again; it goes straight to the kept copy.
  if (!std::holds_alternative<torrent_source::Magnet>(source)) {
    // The fetch runs without peers or engine, so the engine is still there for the kept-copy
    // fallback.
    auto fetched = fetch_torrent_file({}, std::move(web_client), source, std::nullopt);
    if (!fetched) {
      // A failed fetch or an unparsable torrent is only logged and falls back to the kept copy.
      TLOG_WARN(LOG, "Could not fetch the torrent of {} again, checking against the copy kept: {}", torrent.name,
                fetched.error());
    } else if (auto read = core::read_torrent_listing(std::span<const std::uint8_t>(fetched->bytes)); !read) {
      TLOG_WARN(LOG, "The torrent of {} is no longer usable, checking against the copy kept: {}", torrent.name,
                error_chain_text(read.error()));
    } else if (read->info_hash == torrent.info_hash) {
      bytes = std::move(fetched->bytes);
      listing = std::move(*read);
    } else {
      // A different info hash is followed only when the new client root equals the client's place
      // under the recorded folder; otherwise the call fails.
      const auto new_root = core::find_client_root(read->files);
      const auto place = core::split_relative_path(client, torrent.folder);
      if (new_root != place) {
        return std::unexpected(message_text_with("download-torrent-changed", {{"name", torrent.name}}));
      }
      TLOG_INFO(LOG, "The torrent of {} is newer now: {}", core::path_text(client), read->info_hash);
      // The bytes are copied here for the kept copy, because they are moved into bytes below.
      auto shared = std::make_shared<const std::vector<std::uint8_t>>(fetched->bytes);
      if (const auto path = kept_copy_path(kept_folder, read->info_hash)) {
        if (auto kept = write_kept_torrent(*path, shared); !kept) return std::unexpected(kept.error());
      }
      bytes = std::move(fetched->bytes);
      listing = std::move(*read);
    }
  }
  SharedBytes shared;
  std::shared_ptr<const core::TorrentListing> shared_listing;
  // bytes and listing are always set together, so a listing means fetched bytes are present.
  if (listing) {
    shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    shared_listing = std::make_shared<const core::TorrentListing>(std::move(*listing));
  } else {
    // The kept copy also supplies the engine that is returned.
    auto kept = read_kept_torrent(peers, torrent, kept_folder, std::move(engine));
    if (!kept) return std::unexpected(kept.error());
    shared = std::move(kept->bytes);
    shared_listing = std::move(kept->listing);
    engine = std::move(kept->engine);
  }
  core::ClientTorrent updated = torrent;
  updated.name = shared_listing->name;
  updated.info_hash = shared_listing->info_hash;
  updated.source = make_magnet_link(source, *shared_listing);
  // This runs even when nothing changed, because note_torrent_source skips the write in that case.
  note_torrent_source(client, updated);
  std::optional<core::ClientTorrent> changed;
  // changed stays empty when name, hash and source all match the record passed in.
  if (!(updated == torrent)) changed = std::move(updated);
  return FoundTorrent{torrent.folder, std::move(changed), std::move(shared), std::move(shared_listing),
                      std::move(engine), false};
}

void note_torrent_source(const fs::path& client, const core::ClientTorrent& torrent) {
  // An already recorded origin equal to this torrent is not rewritten.
  if (const auto noted = core::read_client_origin(client); noted && *noted == torrent) return;
  if (auto recorded = core::record_torrent_origin(client, torrent); !recorded) {
    TLOG_WARN(LOG, "Could not note in its folder where the torrent of {} comes from: {}", torrent.name,
              error_chain_text(recorded.error()));
  }
}

}  // namespace tarnwick
