/*
 * Checks a client's files against a torrent listing by hashing its pieces with SHA-1, and holds
 * the path and name helpers the check shares with its callers. check_client_files first classes
 * each listed file using stat, the player's and mods' files, absent languages and the stamps of
 * the last check. It then hands pieces to a Hashers pool, which reads and hashes them ahead into a
 * ring of Slot buffers, while the calling thread takes the verdicts in piece order. Failed pieces
 * mark their unchecked files different. Last, the client folder is walked for files the torrent
 * lacks, and the stamps of intact files are recorded.
 */
#include "core/torrent/check.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "core/client_folder.h"
#include "core/clients/marker.h"
#include "core/text.h"
#include "core/torrent/layout.h"
#include "core/torrent/records.h"
#include "platform/log.h"

namespace tarnwick::core {
namespace {

constexpr std::string_view LOG = "tarnwick_core::torrent";
constexpr std::string_view DISABLED = ".disabled";
// Piece buffers in flight at most, in bytes (at least one piece is always in flight).
constexpr std::uint64_t BUFFER_BUDGET = 256ull << 20;

// How a file enters the piece pass. Stamped files match the recorded stamp, KeptPresent and
// KeptOther are kept files with and without a stamp, LanguageAbsent files belong to a locale with
// no data folder, Missing files aren't on disk, and Wrong files exist without a stamp. Only
// Unchecked files can be blamed by a failed piece.
enum class FileClass : std::uint8_t { Unchecked, Stamped, KeptPresent, KeptOther, LanguageAbsent, Padding, Missing, Wrong };

// Index-aligned with listing.files: offset is the file's first byte in the torrent's concatenated
// data, and disk is the path read, which may be the ".disabled" twin.
struct CheckedFile {
  FileClass state = FileClass::Unchecked;
  std::filesystem::path disk;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::optional<Stamp> stamp;
};

std::error_code last_error() { return {errno, std::system_category()}; }

// The stamp of what stat found, when it is a regular file of the length.
std::optional<Stamp> stamp_of(const struct stat& st, std::uint64_t length) {
  // A wrong size or a non-regular file gives no stamp, and the file is then classed Wrong (or
  // KeptOther) instead of being read.
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != length) return std::nullopt;
  const auto modified = modified_nanoseconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (!modified) return std::nullopt;
  return Stamp{length, *modified};
}

// lstat, so a dangling symlink still counts as something being there.
bool exists_no_follow(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The byte of Wow.exe that holds the Large-Address-Aware flag, as an offset
// into the file, when its headers can be read.
std::optional<std::uint64_t> large_address_aware_byte(const std::filesystem::path& exe) {
  const int fd = ::open(exe.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Only the first 4096 bytes are looked at, so a header offset beyond them gives none.
  unsigned char head[4096];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::pread(fd, head + got, sizeof head - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // At least 64 bytes and the two-byte signature at the start are needed. The little-endian 32-bit
  // value at bytes 60 to 63 is the offset of the second header.
  if (got < 64 || head[0] != 0x4D || head[1] != 0x5A) return std::nullopt;
  const std::uint64_t pe = std::uint64_t(head[60]) | std::uint64_t(head[61]) << 8 | std::uint64_t(head[62]) << 16 |
                           std::uint64_t(head[63]) << 24;
  // The second header's signature and the bytes up to 24 past it must lie inside what was read.
  if (pe + 4 > got || pe + 24 > got) return std::nullopt;
  if (std::memcmp(head + pe, "PE\0\0", 4) != 0) return std::nullopt;
  return pe + 22;
}

// One piece on its way through the hashing threads.
struct Slot {
  std::uint64_t piece = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::vector<std::size_t> files;  // its files, in listing order
  // Not a comment.
  bool read = false;               // handed to the threads (else nothing to wait for)
  // Set by a hashing thread under the Hashers mutex; wait() blocks until it is true.
  bool done = false;
  bool matched = false;
  std::optional<Error> error;
  std::vector<std::uint8_t> bytes;
};

// Reads the bytes of a piece from its files and compares their digest.
void read_and_hash(Slot& slot, const std::vector<CheckedFile>& files, const TorrentListing& listing,
                   std::optional<std::uint64_t> laa_byte) {
  // clear keeps the capacity, so a slot's buffer is reused from piece to piece.
  slot.bytes.clear();
  for (std::size_t index : slot.files) {
    const CheckedFile& file = files[index];
    // The part of the piece inside this file. For piece [8,16) and a file at offset 6 of length 5,
    // from is 8, to is 11 and want is 3.
    const std::uint64_t from = std::max(slot.start, file.offset);
    const std::uint64_t to = std::min(slot.end, file.offset + file.length);
    const std::size_t want = static_cast<std::size_t>(to - from);
    // Padding adds zeros without touching the disk.
    if (file.state == FileClass::Padding) {
      slot.bytes.resize(slot.bytes.size() + want, 0);
      continue;
    }
    const int fd = ::open(file.disk.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      slot.error = Error::io(file.disk, last_error());
      return;
    }
    const std::size_t at = slot.bytes.size();
    slot.bytes.resize(at + want);
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(fd, slot.bytes.data() + at + got, want - got,
                                static_cast<off_t>(from - file.offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        slot.error = Error::io(file.disk, last_error());
        ::close(fd);
        return;
      }
      if (n == 0) break;  // the file ends sooner: fewer bytes
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A short read shrinks the buffer, so the digest covers fewer bytes and the piece fails
    // instead of hashing zeros.
    slot.bytes.resize(at + got);
  }
  const PieceDigest& expected = listing.pieces[slot.piece];
  unsigned char digest[SHA_DIGEST_LENGTH];
  ::SHA1(slot.bytes.data(), slot.bytes.size(), digest);
  slot.matched = std::memcmp(digest, expected.data(), 20) == 0;
  // On a mismatch, when the flag byte lies in this piece and was actually read, bit 0x20 is
  // flipped and the piece hashed again. A Wow.exe that differs only there then matches. The flip
  // stays in the buffer, which the next piece rewrites.
  if (!slot.matched && laa_byte && *laa_byte >= slot.start && *laa_byte < slot.end &&
      *laa_byte - slot.start < slot.bytes.size()) {
    slot.bytes[*laa_byte - slot.start] ^= 0x20;
    ::SHA1(slot.bytes.data(), slot.bytes.size(), digest);
    slot.matched = std::memcmp(digest, expected.data(), 20) == 0;
  }
}

// Threads that read and hash the pieces handed to them, in the order given.
class Hashers {
 public:
  // The threads start at once and wait on wanted_. files and listing are held by reference and
  // must outlive the object.
  Hashers(unsigned count, const std::vector<CheckedFile>& files, const TorrentListing& listing,
          std::optional<std::uint64_t> laa_byte)
      : files_(files), listing_(listing), laa_byte_(laa_byte) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
  }
  // quit_ makes every thread return at its next wake, even with pieces still queued; a thread
  // inside read_and_hash finishes its piece first. The joins keep the Slot pointers valid, because
  // check_client_files declares the slots before the Hashers and so frees them after it.
  ~Hashers() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wanted_.notify_all();
    for (auto& t : threads_) t.join();
  }
  // done is reset under the lock before queuing, so wait() can't see a true left over from the
  // slot's previous piece.
  void submit(Slot& slot) {
    {
      std::lock_guard lock(mutex_);
      slot.done = false;
      queue_.push_back(&slot);
    }
    wanted_.notify_one();
  }
  // Call only for a slot passed to submit; the caller tracks this in Slot::read.
  void wait(Slot& slot) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return slot.done; });
  }

 private:
  void run() {
    while (true) {
      Slot* slot = nullptr;
      {
        std::unique_lock lock(mutex_);
        // quit_ is tested first, so shutdown wins over queued work.
        wanted_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        slot = queue_.front();
        queue_.pop_front();
      }
      // Hashing runs without the lock, so threads work on different slots at once, and each slot
      // has one thread at a time.
      read_and_hash(*slot, files_, listing_, laa_byte_);
      {
        std::lock_guard lock(mutex_);
        slot->done = true;
      }
      finished_.notify_all();
    }
  }

  const std::vector<CheckedFile>& files_;
  const TorrentListing& listing_;
  std::optional<std::uint64_t> laa_byte_;
  std::mutex mutex_;
  std::condition_variable wanted_;
  std::condition_variable finished_;
  std::deque<Slot*> queue_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// Files whose bytes may be read for a piece. A KeptOther, LanguageAbsent, Missing or Wrong file
// makes every piece it touches unread.
bool may_be_read(FileClass state) {
  return state == FileClass::Unchecked || state == FileClass::Stamped || state == FileClass::KeptPresent ||
         state == FileClass::Padding;
}

// States that leave a shared piece's other files unverifiable. A KeptOther file is not one of
// them: its pieces just leave their unchecked files unread.
bool blocks_others(FileClass state) {
  return state == FileClass::Missing || state == FileClass::Wrong || state == FileClass::LanguageAbsent;
}

std::string_view last_part(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "wow.exe.backup-12340": digits and nothing else after the last ".backup-".
bool is_numbered_backup(std::string_view name) {
  // rfind, so only the last suffix counts. After the 8 characters of ".backup-" at least one digit
  // and nothing else must follow, so "x.backup-" and "x.backup-3a" are not backups.
  const auto at = name.rfind(".backup-");
  if (at == std::string_view::npos) return false;
  const auto digits = name.substr(at + 8);
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<Stamp> current_stamp(const std::filesystem::path& file, std::uint64_t length) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st, length);
}

std::string toggle_disabled_name(std::string_view name) {
  // The strict size test keeps a bare ".disabled" from becoming empty; it becomes
  // ".disabled.disabled".
  if (name.size() > DISABLED.size() && name.ends_with(DISABLED)) {
    return std::string(name.substr(0, name.size() - DISABLED.size()));
  }
  return std::string(name) + std::string(DISABLED);
}

std::optional<std::filesystem::path> find_file_or_disabled(const std::filesystem::path& folder,
                                                           std::string_view relative, std::string_view exact_prefix) {
  std::filesystem::path dir = folder;
  std::size_t at = 0;
  while (true) {
    const auto slash = relative.find('/', at);
    const auto part = relative.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    // A folder part is joined as written when its slash lies inside exact_prefix. With
    // "Client/Data/a.mpq" and prefix "Client/", "Client" is exact, while "Data" and "a.mpq" go
    // through join_ignoring_case.
    const bool exact = slash != std::string_view::npos && slash < exact_prefix.size();
    if (slash == std::string_view::npos) {
      // The last part is exact only when it starts inside the prefix, that is when the prefix
      // covers the whole path.
      const bool last_exact = at < exact_prefix.size();
      auto join = [&](std::string_view name) {
        return last_exact ? dir / std::filesystem::path(std::string(name)) : join_ignoring_case(dir, name);
      };
      if (auto plain = join(part); exists_no_follow(plain)) return plain;
      // The twin is tried only when the plain name is absent, so when both exist the plain one
      // wins.
      if (auto twin = join(toggle_disabled_name(part)); exists_no_follow(twin)) return twin;
      return std::nullopt;
    }
    dir = exact ? dir / std::filesystem::path(std::string(part)) : join_ignoring_case(dir, part);
    at = slash + 1;
  }
}

void list_unexpected_files(const std::filesystem::path& folder, std::string_view prefix,
                           std::vector<std::string>& out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    TLOG_WARN(LOG, "Can't list {}: {}", path_text(folder), ec.message());
    return;
  }
  // A failed step ends the walk; entries already appended stay in out.
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = lossy_utf8(it->path().filename().string());
    const std::string rel = std::string(prefix) + name;
    std::error_code type_ec;
    // An entry whose type can't be read gets false from is_directory and is reported as a file.
    const bool link = it->is_symlink(type_ec);
    const bool directory = it->is_directory(type_ec);
    // Symlinks, even to folders, are reported and never followed, so the walk can't loop.
    if (!directory || link) {
      out.push_back(rel);
      continue;
    }
    // These two names are skipped only at the top of the client folder.
    if (prefix.empty() && (name == ".download" || name == ".prefix")) continue;
    if (name.find(".tarnwick") != std::string::npos || is_player_file(rel + "/")) continue;
    list_unexpected_files(it->path(), rel + "/", out);
  }
  if (ec) TLOG_WARN(LOG, "Can't list {}: {}", path_text(folder), ec.message());
}

bool is_unexpected_file(const std::set<std::string>& torrent_names, const std::set<std::string>& on_disk,
                        const ModFiles& mod_files, std::string_view path) {
  const std::string lower = lower_ascii(path);
  const std::string_view name = last_part(lower);
  const std::string twin = toggle_disabled_name(lower);
  if (torrent_names.contains(lower)) return false;
  // A file stands for a torrent file it is the twin of only when that file isn't also on disk.
  // With "a.dll.disabled" alone it is expected; with "a.dll" beside it, it is reported.
  if (torrent_names.contains(twin) && !on_disk.contains(twin)) return false;
  if (mod_files.contains(lower)) return false;
  if (is_player_file(path)) return false;
  // Names containing ".tarnwick", ending in ".backup" or carrying a numbered backup suffix are
  // never reported.
  if (name.find(".tarnwick") != std::string_view::npos || name.ends_with(".backup") || is_numbered_backup(name)) {
    return false;
  }
  return !(name == "desktop.ini" || name == "thumbs.db" || name == ".ds_store");
}

Result<std::optional<FileCheck>> check_client_files(const std::filesystem::path& base, const TorrentListing& listing,
                                                    const ModFiles& mod_files,
                                                    std::shared_ptr<std::atomic<std::uint64_t>> progress,
                                                    std::shared_ptr<std::atomic<bool>> stop,
                                                    const CheckOptions& options) {
  const auto& entries = listing.files;
  // A listing not made by read_torrent_listing may break its promises.
  if (listing.piece_length == 0 ||
      listing.pieces.size() != (listing_total_length(listing) + listing.piece_length - 1) / listing.piece_length) {
    return std::unexpected(Error::torrent("its pieces don't add up to its files"));
  }
  // With no client root, every path counts as being below the empty root.
  const std::string root = find_client_root(entries).value_or("");

  // 1. and 2. The player's files, and the files mods replaced.
  std::set<std::size_t> kept = list_kept_torrent_files(entries);
  // Non-padding files below the root that a mod replaced. They join kept, so no piece blames them,
  // and they are reported apart at the end.
  std::set<std::size_t> spared;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& path = entries[i].path;
    if (entries[i].padding || kept.contains(i) || !path.starts_with(root)) continue;
    if (mod_files.contains(lower_ascii(std::string_view(path).substr(root.size())))) spared.insert(i);
  }
  kept.insert(spared.begin(), spared.end());

  // 3. and 4. The stamps of the last check, and the client folder.
  const std::optional<Verified> recorded = read_verified_files(base, listing);
  const std::filesystem::path client = client_folder_for_torrent(base, entries);

  // 5. Languages the client doesn't have.
  std::map<Locale, bool> has_language;
  // Each locale's data folder is looked up once and cached. A path with no locale is never absent.
  auto language_absent = [&](std::size_t index) {
    const auto locale = locale_of_torrent_path(root, entries[index].path);
    if (!locale) return false;
    auto [it, fresh] = has_language.emplace(*locale, false);
    if (fresh) {
      std::error_code ec;
      it->second = std::filesystem::is_directory(join_locale_data_folder(client, *locale), ec);
    }
    return !it->second;
  };

  // 6. The state of every file.
  std::vector<CheckedFile> files(entries.size());
  // Running sum of lengths, so each file, padding included, knows its span in the torrent data.
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ListingFile& entry = entries[i];
    CheckedFile& file = files[i];
    file.offset = offset;
    file.length = entry.length;
    offset += entry.length;
    if (entry.padding) {
      file.state = FileClass::Padding;
      continue;
    }
    // With neither the file nor its twin there, the plain path is used, so stat fails with ENOENT
    // or ENOTDIR and the file is Missing.
    file.disk = find_file_or_disabled(base, entry.path, root)
                    .value_or(base / std::filesystem::path(entry.path));
    struct stat st {};
    bool found = true;
    if (::stat(file.disk.c_str(), &st) != 0) {
      // Only those two errors mean the file isn't there; any other stat failure ends the check
      // with an Io error.
      if (errno != ENOENT && errno != ENOTDIR) return std::unexpected(Error::io(file.disk, last_error()));
      found = false;
    } else {
      file.stamp = stamp_of(st, entry.length);
    }
    // The order of these tests decides the class. An absent language outranks being kept, and kept
    // outranks missing, so a missing kept file is KeptOther and is never reported missing.
    if (language_absent(i)) {
      file.state = FileClass::LanguageAbsent;
    } else if (kept.contains(i)) {
      file.state = file.stamp ? FileClass::KeptPresent : FileClass::KeptOther;
    } else if (!found) {
      file.state = FileClass::Missing;
    } else if (!file.stamp) {
      file.state = FileClass::Wrong;
    } else if (recorded && [&] {
                 const auto it = recorded->files.find(entry.path);
                 return it != recorded->files.end() && it->second == *file.stamp;
               }()) {
      file.state = FileClass::Stamped;
    } else {
      file.state = FileClass::Unchecked;
    }
  }
  const std::uint64_t total = offset;

  // 7. Where Wow.exe keeps its Large-Address-Aware flag.
  std::optional<std::uint64_t> laa_byte;
  if (const auto exe = find_client_exe(entries)) {
    const CheckedFile& file = files[exe->index];
    // The flag is looked up only for an exe whose pieces may be read; kept or wrong copies get no
    // second hash.
    if (file.state == FileClass::Unchecked || file.state == FileClass::Stamped) {
      if (const auto at = large_address_aware_byte(file.disk)) laa_byte = file.offset + *at;
    }
  }

  // 8. The pieces, in order. Pieces are read and hashed ahead on several
  // threads, each assuming the pieces before it judge nothing different; the
  // verdicts are then taken in piece order with what the earlier pieces did
  // judge, so the outcome is that of reading them one by one.
  std::vector<std::size_t> nonempty;
  // Zero-length files meet no piece and are judged only by their class and stamp.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].length > 0) nonempty.push_back(i);
  }
  std::set<std::size_t> different;
  std::set<std::size_t> unverifiable;
  std::set<std::size_t> unread;  // files with a piece that was never read
  std::vector<std::vector<std::size_t>> deferred;

  const std::uint64_t piece_count = listing.pieces.size();
  const unsigned threads = options.threads > 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  // Slots in flight. With 4 MiB pieces the budget allows 64, clamped to 2×8+2 = 18 with 8 threads;
  // pieces over 256 MiB give 0, clamped up to 1.
  const std::uint64_t window = std::clamp<std::uint64_t>(BUFFER_BUDGET / listing.piece_length, 1, 2ull * threads + 2);
  std::vector<Slot> slots(static_cast<std::size_t>(window));
  // No more threads than slots, since more could never all be busy.
  Hashers hashers(static_cast<unsigned>(std::min<std::uint64_t>(threads, window)), files, listing, laa_byte);

  // Unchecked files not yet judged different: the only files a failed piece can blame.
  auto candidates_of = [&](const Slot& slot) {
    std::vector<std::size_t> out;
    for (std::size_t index : slot.files) {
      if (files[index].state == FileClass::Unchecked && !different.contains(index)) out.push_back(index);
    }
    return out;
  };
  auto all_may_be_read = [&](const Slot& slot) {
    return std::all_of(slot.files.begin(), slot.files.end(),
                       [&](std::size_t index) { return may_be_read(files[index].state); });
  };

  std::uint64_t next_dispatch = 0;
  std::size_t cursor = 0;  // the first non-empty file that may meet the next piece
  for (std::uint64_t piece = 0; piece < piece_count; ++piece) {
    // Keeps pieces up to piece + window - 1 submitted. The slot reused is the one of the piece
    // whose verdict was taken in the previous pass.
    while (next_dispatch < piece_count && next_dispatch < piece + window) {
      Slot& slot = slots[next_dispatch % window];
      slot.piece = next_dispatch;
      slot.start = next_dispatch * listing.piece_length;
      slot.end = std::min(slot.start + listing.piece_length, total);
      slot.files.clear();
      // nonempty is in offset order, so cursor only moves forward past files ending at or before
      // the piece's start.
      while (cursor < nonempty.size() && files[nonempty[cursor]].offset + files[nonempty[cursor]].length <= slot.start) {
        ++cursor;
      }
      for (std::size_t k = cursor; k < nonempty.size() && files[nonempty[k]].offset < slot.end; ++k) {
        slot.files.push_back(nonempty[k]);
      }
      slot.error.reset();
      // different can only grow before this piece's verdict, so any piece read at verdict time was
      // submitted here.
      slot.read = all_may_be_read(slot) && !candidates_of(slot).empty();
      if (slot.read) hashers.submit(slot);
      ++next_dispatch;
    }

    Slot& slot = slots[piece % window];
    const auto candidates = candidates_of(slot);
    // Recomputed, because an earlier verdict may since have blamed a candidate; the submitted
    // result is then ignored.
    const bool read = all_may_be_read(slot) && !candidates.empty();
    // The wait happens even when the result is ignored, so no thread is still writing the slot
    // when it is reused.
    if (slot.read) hashers.wait(slot);
    if (read) {
      if (slot.error) return std::unexpected(std::move(*slot.error));
      // A failure in a piece touching a present kept file blames no one.
      const bool kept_present = std::any_of(slot.files.begin(), slot.files.end(),
                                            [&](std::size_t i) { return files[i].state == FileClass::KeptPresent; });
      if (!kept_present && !slot.matched) {
        // A single candidate is blamed at once. With several, the verdict waits for step 9, since
        // other pieces may single one out.
        if (candidates.size() == 1) {
          different.insert(candidates.front());
        } else {
          deferred.push_back(candidates);
        }
      }
    } else {
      // A piece unread because of a missing, wrong or language-absent file makes its candidates
      // unverifiable. Every unread piece marks its unchecked files unread, and either mark keeps a
      // file from being stamped.
      if (std::any_of(slot.files.begin(), slot.files.end(), [&](std::size_t i) { return blocks_others(files[i].state); })) {
        unverifiable.insert(candidates.begin(), candidates.end());
      }
      for (std::size_t index : slot.files) {
        if (files[index].state == FileClass::Unchecked) unread.insert(index);
      }
    }
    if (progress) progress->store(slot.end);
    // A stop returns before anything is recorded; the Hashers destructor joins its threads on the
    // way out.
    if (stop && stop->load()) return std::optional<FileCheck>();
  }

  // 9. Failed pieces whose files were judged nowhere else.
  for (const auto& failed : deferred) {
    // Take a failed piece shared by a and b, where a later piece wholly inside b also failed: b is
    // already different, so a isn't blamed. Had no piece singled either out, both would be.
    if (std::none_of(failed.begin(), failed.end(), [&](std::size_t i) { return different.contains(i); })) {
      different.insert(failed.begin(), failed.end());
    }
  }

  // 10. to 12. Files of the client folder that the torrent doesn't have.
  std::set<std::string> torrent_names;
  // Lower-cased torrent paths below the root, comparable with the walk's paths relative to the
  // client folder.
  for (const auto& entry : entries) {
    if (!entry.padding && entry.path.starts_with(root)) {
      torrent_names.insert(lower_ascii(std::string_view(entry.path).substr(root.size())));
    }
  }
  std::vector<std::string> found;
  list_unexpected_files(client, "", found);
  std::set<std::string> on_disk;
  // on_disk lets is_unexpected_file see when a file and its twin are both present.
  for (const auto& path : found) on_disk.insert(lower_ascii(path));
  FileCheck check;
  for (auto& path : found) {
    if (is_unexpected_file(torrent_names, on_disk, mod_files, path)) check.unexpected.push_back(std::move(path));
  }
  std::sort(check.unexpected.begin(), check.unexpected.end());

  // 13. The stamps of the intact files. A file is stamped only when every
  // piece it touches was read.
  Verified stamps{listing.info_hash, {}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CheckedFile& file = files[i];
    // Stamped files count as intact without being read. An unchecked file needs every piece it
    // touches read, and none of them blaming it.
    const bool intact = file.state == FileClass::Stamped ||
                        (file.state == FileClass::Unchecked && !different.contains(i) && !unverifiable.contains(i) &&
                         !unread.contains(i));
    if (intact && file.stamp) stamps.files.emplace(entries[i].path, *file.stamp);
  }
  // A marker that can't be written only means the next check reads more.
  (void)record_verified_files(stamps, base, entries);

  // 14. The outcome.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (files[i].state == FileClass::Missing) check.missing.push_back(i);
    // Wrong files join different only after recording, so they never get a stamp.
    if (files[i].state == FileClass::Wrong) different.insert(i);
    // Spared files of an absent language are left out.
    if (spared.contains(i) && files[i].state != FileClass::LanguageAbsent) check.spared.push_back(i);
  }
  check.different.assign(different.begin(), different.end());
  return std::optional<FileCheck>(std::move(check));
}

}  // namespace tarnwick::core
