#include "src/download/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/clients/facts.h"
#include "core/mods/client_path.h"
#include "core/regular_file.h"
#include "core/torrent/check.h"
#include "core/torrent/held.h"
#include "core/torrent/layout.h"
#include "core/torrent/records.h"
#include "platform/fsync.h"
#include "platform/move.h"
#include "src/download/kept.h"
#include "src/download/tidy.h"
#include "src/errors.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// How many of the client's files readying copies at once.
constexpr std::size_t COPY_THREADS = 4;

fs::path join_torrent_path(const fs::path& folder, std::string_view path) {
  fs::path out = folder;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!part.empty()) out /= std::string(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

std::string root_of(const core::TorrentListing& listing) { return core::find_client_root(listing.files).value_or(""); }

// The target of a torrent file that the client doesn't hold yet: the root as
// the torrent spells it, then each existing folder found ignoring case and
// the missing parts as written.
fs::path new_target(const fs::path& base, std::string_view root, std::string_view path) {
  const fs::path top = join_torrent_path(base, root);
  const std::string_view rest = path.substr(root.size());
  if (auto resolved = core::mods::resolve_client_path(top, rest)) return *resolved;
  return join_torrent_path(top, rest);
}

std::optional<bool> old_flag(const fs::path& exe) {
  const auto bytes = core::read_regular_file(exe);
  if (!bytes) return std::nullopt;
  switch (core::large_address_aware_of(*bytes)) {
    case core::LargeAddressAware::On: return true;
    case core::LargeAddressAware::Off: return false;
    default: return std::nullopt;
  }
}

// Copies `want` bytes at `offset` of `from` into `to` at the same offset.
std::error_code copy_range(int from, int to, std::uint64_t offset, std::uint64_t want) {
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(want, 1 << 20)));
  std::uint64_t done = 0;
  while (done < want) {
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(want - done, buffer.size()));
    const ssize_t n = ::pread(from, buffer.data(), chunk, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {errno, std::system_category()};
    if (n == 0) return {};  // the client's file ends sooner: its piece won't match
    std::size_t written = 0;
    while (written < static_cast<std::size_t>(n)) {
      const ssize_t w = ::pwrite(to, buffer.data() + written, static_cast<std::size_t>(n) - written,
                                 static_cast<off_t>(offset + done + written));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return {errno, std::system_category()};
      written += static_cast<std::size_t>(w);
    }
    done += static_cast<std::uint64_t>(n);
  }
  return {};
}

// A piece at the edge of a chosen file also holds bytes of the files beside
// it. Those bytes are copied from the client into the staging folder at their
// offsets (the rest of such a file stays a hole), so that the engine finds
// the whole piece there, judges it as it judges the chosen file, and fetches
// the piece only when it is wrong. A file already staged is left as it is.
core::Result<void> stage_neighbour_ranges(const fs::path& staging, const fs::path& folder,
                                          const core::TorrentListing& listing, const std::vector<std::uint64_t>& files,
                                          const std::string& root) {
  if (listing.piece_length == 0) return {};
  const auto offsets = core::file_offsets(listing);
  const std::set<std::uint64_t> chosen(files.begin(), files.end());
  // Per neighbour, the ranges (inside the file) that the edge pieces need.
  std::map<std::size_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> ranges;
  for (const std::uint64_t index : chosen) {
    if (index >= listing.files.size() || listing.files[index].padding || listing.files[index].length == 0) continue;
    const std::uint64_t first = offsets[index] / listing.piece_length;
    const std::uint64_t last = (offsets[index] + listing.files[index].length - 1) / listing.piece_length;
    for (const std::uint64_t piece : {first, last}) {
      const std::uint64_t start = piece * listing.piece_length;
      const std::uint64_t end = start + listing.piece_length;
      for (std::size_t i = 0; i < listing.files.size(); ++i) {
        const auto& file = listing.files[i];
        if (chosen.contains(i) || file.padding || file.length == 0) continue;
        const std::uint64_t from = std::max(start, offsets[i]);
        const std::uint64_t to = std::min(end, offsets[i] + file.length);
        if (from < to) ranges[i].emplace_back(from - offsets[i], to - offsets[i]);
      }
    }
  }
  for (auto& [index, spans] : ranges) {
    const auto& file = listing.files[index];
    const fs::path staged = join_torrent_path(staging, file.path);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(staged, ec))) continue;
    const auto own = core::find_file_or_disabled(folder, file.path, root);
    if (!own || !fs::is_regular_file(*own, ec)) continue;
    fs::create_directories(staged.parent_path(), ec);
    if (ec) return std::unexpected(core::Error::io(staged.parent_path(), ec));
    const int from = ::open(own->c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return std::unexpected(core::Error::io(*own, std::error_code(errno, std::system_category())));
    const int to = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (to < 0) {
      const std::error_code made(errno, std::system_category());
      ::close(from);
      return std::unexpected(core::Error::io(staged, made));
    }
    std::sort(spans.begin(), spans.end());
    std::error_code copied;
    for (const auto& [begin, end] : spans) {
      if ((copied = copy_range(from, to, begin, end - begin))) break;
    }
    ::close(from);
    ::close(to);
    if (copied) return std::unexpected(core::Error::io(*own, copied));
  }
  return {};
}

}  // namespace

std::optional<fs::path> staging_folder_of(const fs::path& folder, std::string_view info_hash) {
  if (!is_kept_info_hash(info_hash)) return std::nullopt;
  return folder / ".download" / std::string(info_hash);
}

fs::path client_place(const fs::path& folder, const core::TorrentListing& listing) {
  return join_torrent_path(folder, root_of(listing));
}

namespace {

// Readies the staging folder. With `judged` (an entry per piece: 0 not
// judged, 1 held, 2 not held), each copy also judges the pieces that lie
// wholly inside its file, from the bytes it writes.
core::Result<void> ready_staging(const fs::path& staging, const fs::path& folder, const core::TorrentListing& listing,
                                 const std::vector<std::uint64_t>& files, std::vector<std::uint8_t>* judged) {
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return std::unexpected(core::Error::io(staging, ec));
  const std::string root = root_of(listing);
  // What to copy, in the order given; a failure to make a folder ends the
  // job before anything after it is copied.
  struct Copy {
    std::size_t index;
    fs::path own;
    fs::path staged;
    std::error_code failed;
    std::vector<core::JudgedPiece> judged;
  };
  std::vector<Copy> copies;
  std::set<fs::path> planned;
  std::optional<core::Error> stopped;
  for (const std::uint64_t index : files) {
    if (index >= listing.files.size()) continue;
    const auto& file = listing.files[index];
    if (file.padding) continue;
    const auto own = core::find_file_or_disabled(folder, file.path, root);
    if (!own) continue;
    fs::path staged = join_torrent_path(staging, file.path);
    if (!fs::is_regular_file(*own, ec)) continue;
    if (planned.contains(staged) || fs::exists(fs::symlink_status(staged, ec))) continue;
    fs::create_directories(staged.parent_path(), ec);
    if (ec) {
      stopped = core::Error::io(staged.parent_path(), ec);
      break;
    }
    planned.insert(staged);
    copies.push_back(Copy{static_cast<std::size_t>(index), *own, std::move(staged), {}, {}});
  }
  // The copies run side by side: one file at a time leaves most of a fast
  // disk idle, and a repair waits for all of them before it starts.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k = next++; k < copies.size(); k = next++) {
      auto& copy = copies[k];
      if (judged) {
        if (auto done = core::copy_and_judge(copy.own, copy.staged, listing, copy.index)) copy.judged = std::move(*done);
        else copy.failed = done.error();
      } else {
        fs::copy_file(copy.own, copy.staged, fs::copy_options::none, copy.failed);
      }
      // Written out while the download runs, not when the put replaces the
      // client's file and records its stamps.
      if (!copy.failed) platform::start_writeback(copy.staged);
    }
  };
  const auto count = std::min<std::size_t>(copies.size(), COPY_THREADS);
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
  work();
  for (auto& t : workers) t.join();
  for (const auto& copy : copies) {
    if (copy.failed) return std::unexpected(core::Error::io(copy.own, copy.failed));
    for (const auto& piece : copy.judged) {
      if (judged && piece.piece < judged->size()) (*judged)[piece.piece] = piece.held ? 1 : 2;
    }
  }
  if (stopped) return std::unexpected(std::move(*stopped));
  return stage_neighbour_ranges(staging, folder, listing, files, root);
}

}  // namespace

core::Result<void> ready_staging_folder(const fs::path& staging, const fs::path& folder,
                                        const core::TorrentListing& listing, const std::vector<std::uint64_t>& files) {
  return ready_staging(staging, folder, listing, files, nullptr);
}

core::Result<std::vector<bool>> ready_staging_folder_for_repair(const fs::path& staging, const fs::path& folder,
                                                                const core::TorrentListing& listing,
                                                                const std::vector<std::uint64_t>& files) {
  std::vector<std::uint8_t> judged(listing.pieces.size(), 0);
  if (auto readied = ready_staging(staging, folder, listing, files, &judged); !readied) {
    return std::unexpected(readied.error());
  }
  // Judged from what the staging folder holds now, exactly as the engine
  // would read it, so a piece is never taken as held on the client's word:
  // the pieces inside a copied file by the bytes the copy wrote, the rest
  // (edge pieces, files staged before) read back from the staging folder.
  auto rest = core::pieces_of_files(listing, files);
  std::erase_if(rest, [&](std::uint64_t piece) { return judged[piece] != 0; });
  auto held = core::held_pieces(staging, listing, rest);
  for (std::size_t piece = 0; piece < held.size() && piece < judged.size(); ++piece) {
    if (judged[piece] == 1) held[piece] = true;
  }
  return held;
}

core::Result<std::optional<core::ClientIdentity>> put_files_in_place(const PutInput& input) {
  const auto& listing = *input.listing;
  const auto exe = core::find_client_exe(listing.files);
  const std::string root = root_of(listing);
  std::uint64_t put = 0;
  for (const std::uint64_t index : input.files) {
    if (index >= listing.files.size()) continue;
    const auto& file = listing.files[index];
    if (file.padding) continue;
    // The launcher's own files at the client's top never come from a torrent.
    if (file.path.starts_with(root)) {
      const std::string_view rest = std::string_view(file.path).substr(root.size());
      if (rest.find('/') == std::string_view::npos && rest.starts_with(".tarnwick")) continue;
    }
    const fs::path staged = join_torrent_path(input.staging, file.path);
    std::error_code ec;
    const auto kind = fs::symlink_status(staged, ec);
    if (ec || !fs::is_regular_file(kind)) {
      return std::unexpected(core::Error::io(staged, ec ? ec : std::make_error_code(std::errc::invalid_argument)));
    }
    const fs::path target = core::find_file_or_disabled(input.base, file.path, root)
                                .value_or(new_target(input.base, root, file.path));
    std::optional<bool> flag;
    if (exe && exe->index == index) flag = old_flag(target);
    fs::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(core::Error::io(target.parent_path(), ec));
    if (const auto moved = platform::move_file(staged, target)) {
      return std::unexpected(core::Error::io(moved == std::errc::cross_device_link ? target : staged, moved));
    }
    if (flag) {
      if (auto set = core::set_large_address_aware(target, *flag); !set) return std::unexpected(set.error());
    }
    put += file.length;
    if (input.counter) input.counter->store(put);
  }
  {
    std::error_code ec;
    fs::remove_all(input.staging, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(core::Error::io(input.staging, ec));
    remove_empty_staging_parent(input.staging, false);
  }
  // The stamps of the files now in place, and of those verified before that
  // have not changed since.
  const auto kept = core::list_kept_torrent_files(listing.files);
  const auto former = core::read_verified_files(input.base, listing);
  core::Verified record{listing.info_hash, {}};
  const std::set<std::uint64_t> just_put(input.files.begin(), input.files.end());
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    const auto& file = listing.files[i];
    if (file.padding || kept.contains(i)) continue;
    const auto path = core::find_file_or_disabled(input.base, file.path, root);
    if (!path) continue;
    const auto stamp = core::current_stamp(*path, file.length);
    if (!stamp) continue;
    bool keep = just_put.contains(i);
    if (!keep && former) {
      const auto it = former->files.find(file.path);
      keep = it != former->files.end() && it->second == *stamp;
    }
    if (keep) record.files[file.path] = *stamp;
  }
  if (auto recorded = core::record_verified_files(record, input.base, listing.files); !recorded) {
    return std::unexpected(recorded.error());
  }
  if (!input.origin) return std::optional<core::ClientIdentity>();
  const fs::path client = client_place(input.base, listing);
  if (auto noted = core::record_torrent_origin(client, *input.origin); !noted) return std::unexpected(noted.error());
  auto identity = core::identify_client(client);
  if (!identity) return std::unexpected(identity.error());
  return std::optional<core::ClientIdentity>(std::move(*identity));
}

std::expected<std::optional<core::ClientIdentity>, std::string> put_downloaded_files(
    PutInput input, std::optional<TorrentEngine> engine, std::optional<AddedTorrent> added) {
  if (engine && added) {
    if (auto removed = remove_torrent_bounded(*engine, *added); !removed) return std::unexpected(removed.error());
  }
  const auto& listing = *input.listing;
  if (const auto exe = core::find_client_exe(listing.files)) {
    const bool chosen = std::find(input.files.begin(), input.files.end(), exe->index) != input.files.end();
    if (chosen) {
      if (auto staged = core::identify_client(client_place(input.staging, listing)); !staged) {
        return std::unexpected(
            message_text_with("download-unsupported-client", {{"error", error_chain_text(staged.error())}}));
      }
    }
  }
  auto done = put_files_in_place(input);
  if (!done) return std::unexpected(error_chain_text(done.error()));
  return std::move(*done);
}

core::Result<void> delete_language_job(const fs::path& folder, core::Locale locale) {
  auto identity = core::identify_client(folder);
  if (!identity) return std::unexpected(identity.error());
  return core::delete_client_language(identity->folder, locale);
}

}  // namespace tarnwick
