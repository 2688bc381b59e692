/*
 * Works out which pieces of a torrent a folder already holds, and copies one file while judging
 * the pieces that lie wholly inside it. file_offsets gives each file's start in the torrent's
 * concatenated data plus the total. pieces_of_files, piece_matches and copy_and_judge use these
 * offsets to map pieces to files. held_pieces reads and hashes the requested pieces on several
 * threads. copy_and_judge streams a file to a new path, feeding a running SHA-1 with each piece
 * that starts and ends inside it and reporting which matched.
 */
#include "core/torrent/held.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace tarnwick::core {

// One entry per file plus the total, so offsets[i+1] - offsets[i] is file i's length; lengths 5, 0
// and 7 give 0, 5, 5, 12.
std::vector<std::uint64_t> file_offsets(const TorrentListing& listing) {
  std::vector<std::uint64_t> out;
  out.reserve(listing.files.size() + 1);
  std::uint64_t at = 0;
  for (const auto& file : listing.files) {
    out.push_back(at);
    at += file.length;
  }
  out.push_back(at);
  return out;
}

namespace {

// Reads exactly `want` bytes at `offset` of the regular file `path`.
bool read_exactly(const std::filesystem::path& path, std::uint64_t offset, std::uint8_t* out, std::size_t want) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // A non-regular file, a failure, or an end of file before want bytes gives false.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::size_t got = 0;
  while (ok && got < want) {
    const ssize_t n = ::pread(fd, out + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

bool piece_matches(const std::filesystem::path& folder, const TorrentListing& listing,
                   const std::vector<std::uint64_t>& offsets, std::uint64_t piece, std::vector<std::uint8_t>& buffer) {
  const std::uint64_t total = offsets.back();
  const std::uint64_t start = piece * listing.piece_length;
  const std::uint64_t end = std::min(start + listing.piece_length, total);
  // A piece past the data has no bytes and is never held.
  if (start >= end) return false;
  // Zero-filled first, so the padding files skipped below hash as zeros.
  buffer.assign(static_cast<std::size_t>(end - start), 0);
  // The first file that ends after the piece's start.
  auto first = std::upper_bound(offsets.begin(), offsets.end() - 1, start) - offsets.begin() - 1;
  for (auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(first, 0)); i < listing.files.size(); ++i) {
    const auto& file = listing.files[i];
    if (offsets[i] >= end) break;
    const std::uint64_t from = std::max(start, offsets[i]);
    const std::uint64_t to = std::min(end, offsets[i] + file.length);
    if (from >= to || file.padding) continue;
    if (!read_exactly(folder / std::filesystem::path(file.path), from - offsets[i], buffer.data() + (from - start),
                      static_cast<std::size_t>(to - from))) {
      return false;
    }
  }
  unsigned char digest[SHA_DIGEST_LENGTH];
  ::SHA1(buffer.data(), buffer.size(), digest);
  return std::memcmp(digest, listing.pieces[piece].data(), SHA_DIGEST_LENGTH) == 0;
}

}  // namespace

std::vector<std::uint64_t> pieces_of_files(const TorrentListing& listing, const std::vector<std::uint64_t>& files) {
  std::vector<std::uint64_t> out;
  // A zero piece length has no pieces.
  if (listing.piece_length == 0) return out;
  const auto offsets = file_offsets(listing);
  for (const std::uint64_t index : files) {
    if (index >= listing.files.size()) continue;
    const auto& file = listing.files[index];
    if (file.padding || file.length == 0) continue;
    // An offset of 10, a length of 7 and a piece length of 4 give pieces 2 to 4, covering bytes 10
    // to 16.
    const std::uint64_t first = offsets[index] / listing.piece_length;
    const std::uint64_t last = (offsets[index] + file.length - 1) / listing.piece_length;
    // Clamped to the piece count in case the lengths claim more bytes than the pieces cover.
    for (std::uint64_t p = first; p <= last && p < listing.pieces.size(); ++p) out.push_back(p);
  }
  // Files sharing a piece list it more than once; sort and unique leave each piece once,
  // ascending.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<bool> held_pieces(const std::filesystem::path& folder, const TorrentListing& listing,
                              const std::vector<std::uint64_t>& pieces, unsigned threads) {
  std::vector<bool> held(listing.pieces.size(), false);
  const auto offsets = file_offsets(listing);
  // A listing whose pieces don't add up to its files can't be judged.
  if (listing.piece_length == 0 ||
      listing.pieces.size() != (offsets.back() + listing.piece_length - 1) / listing.piece_length) {
    return held;
  }
  // One byte per entry rather than std::vector<bool>, whose packed bits would make threads setting
  // neighbouring entries write the same byte.
  std::vector<std::uint8_t> matched(pieces.size(), 0);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    std::vector<std::uint8_t> buffer;
    // Each thread claims the next index from the shared counter, so each requested piece is hashed
    // once; each thread has its own buffer.
    for (std::size_t k = next++; k < pieces.size(); k = next++) {
      if (pieces[k] < listing.pieces.size() && piece_matches(folder, listing, offsets, pieces[k], buffer)) {
        matched[k] = 1;
      }
    }
  };
  const unsigned wanted = threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than pieces. The calling thread is one of them, so count - 1 threads are
  // started, and an empty request starts none.
  const auto count = static_cast<unsigned>(std::min<std::size_t>(wanted, pieces.size()));
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < count; ++i) workers.emplace_back(work);
  work();
  for (auto& t : workers) t.join();
  // held is filled only after the joins, since vector<bool> can't take writes from several
  // threads.
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (matched[k]) held[pieces[k]] = true;
  }
  return held;
}

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

std::error_code write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error();
    // A write of zero bytes is an error, so the loop can't spin.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// The SHA-1 of one piece, fed as the copy goes.
class RunningSha1 {
 public:
  // EVP_MD_CTX_new may give null; start then fails, and no piece is fed.
  RunningSha1() : ctx_(EVP_MD_CTX_new()) {}
  ~RunningSha1() { EVP_MD_CTX_free(ctx_); }
  RunningSha1(const RunningSha1&) = delete;
  RunningSha1& operator=(const RunningSha1&) = delete;
  // Re-initialises the context, so one object serves each piece in turn.
  bool start() { return ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha1(), nullptr) == 1; }
  bool add(const std::uint8_t* data, std::size_t size) { return EVP_DigestUpdate(ctx_, data, size) == 1; }
  // Finalising ends the piece; start must run before the next one is fed.
  bool matches(const PieceDigest& expected) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    return EVP_DigestFinal_ex(ctx_, digest, &size) == 1 && size == expected.size() &&
           std::memcmp(digest, expected.data(), expected.size()) == 0;
  }

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace

std::expected<std::vector<JudgedPiece>, std::error_code> copy_and_judge(const std::filesystem::path& from,
                                                                        const std::filesystem::path& to,
                                                                        const TorrentListing& listing, std::size_t index) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const auto ec = last_error();
    ::close(in);
    return std::unexpected(ec);
  }
  // O_EXCL makes the copy fail instead of overwriting an existing file; the source's permission
  // bits are kept.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    const auto ec = last_error();
    ::close(in);
    return std::unexpected(ec);
  }
  // The file's place among the torrent's bytes, and the pieces wholly inside it.
  const auto offsets = file_offsets(listing);
  // An index past the listing still copies the file, but judges no piece.
  const std::uint64_t length = index < listing.files.size() ? listing.files[index].length : 0;
  const std::uint64_t begin = index < listing.files.size() ? offsets[index] : 0;
  const std::uint64_t end = begin + length;
  const std::uint64_t size = listing.piece_length;
  // As in held_pieces: a listing whose pieces don't add up to its files can't be judged.
  const bool judging = size > 0 && index < listing.files.size() && !listing.files[index].padding &&
                       listing.pieces.size() == (offsets.back() + size - 1) / size;
  // A piece counts only when it starts at or after the file's start and ends, clamped to the
  // total, at or before its end. With a piece length of 4, a file at bytes 6 to 18 of 20 holds
  // pieces 2 and 3, while piece 1 starts before it and piece 4 ends after it.
  const auto inside = [&](std::uint64_t piece) {
    return piece < listing.pieces.size() && piece * size >= begin && std::min((piece + 1) * size, offsets.back()) <= end;
  };

  std::vector<JudgedPiece> judged;
  RunningSha1 digest;
  constexpr std::uint64_t NONE = ~std::uint64_t{0};
  std::uint64_t open_piece = NONE;  // the piece being fed
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t at = 0;  // in the file
  std::error_code failed;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = last_error();
      break;
    }
    if (n == 0) break;
    if ((failed = write_all(out, buffer.data(), static_cast<std::size_t>(n)))) break;
    // Feed the bytes of the chunk that belong to pieces inside the file.
    for (std::uint64_t k = at; judging && k < at + static_cast<std::uint64_t>(n) && k < length;) {
      const std::uint64_t global = begin + k;
      const std::uint64_t piece = global / size;
      const std::uint64_t piece_end = std::min((piece + 1) * size, offsets.back());
      // Steps to the end of the chunk, the listed length or the piece, whichever comes first.
      const std::uint64_t stop = std::min({at + static_cast<std::uint64_t>(n), length, piece_end - begin});
      if (inside(piece)) {
        // A piece is opened only at its first byte, so a piece whose start wasn't seen is never
        // fed, and a failed start leaves it unjudged.
        if (global == piece * size) open_piece = digest.start() ? piece : NONE;
        if (open_piece == piece) {
          if (!digest.add(buffer.data() + (k - at), static_cast<std::size_t>(stop - k))) open_piece = NONE;
          // A piece is judged once its last byte is fed; a file shorter than listed never gets
          // there, so that piece gets no verdict.
          if (open_piece == piece && begin + stop == piece_end) {
            judged.push_back(JudgedPiece{piece, digest.matches(listing.pieces[piece])});
            open_piece = NONE;
          }
        }
      }
      k = stop;
    }
    at += static_cast<std::uint64_t>(n);
  }
  ::close(in);
  // A failing close of the copy is reported too, as a write error can first show there.
  if (::close(out) != 0 && !failed) failed = last_error();
  // On any failure the judged pieces are dropped.
  if (failed) return std::unexpected(failed);
  return judged;
}

}  // namespace tarnwick::core
