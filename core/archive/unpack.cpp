/*
 * Sends an archive held in memory to the walk for its sniffed kind and writes entries under the
 * canonical destination, while an UnpackBudget counts entries and bytes. Zip and tar.gz are walked
 * here, and 7z and RAR go to their own unpackers. For tar.gz, GzipStream inflates gzip members one
 * after another and TarReader pulls exact reads from it, charging every byte to the budget.
 * walk_tar_gz then turns the 512-byte headers into folders and files. Each walk returns at its
 * first error, and extract_archive turns allocation failures into the budget's failure.
 */
#include "core/archive/unpack.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/archive/entry_path.h"
#include "core/archive/rar.h"
#include "core/archive/seven_zip.h"
#include "core/archive/zip.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "tarnwick::archive";
// The chunk size for tar skipping and for file writing.
constexpr std::size_t copy_buffer_size = 8192;
constexpr std::string_view out_of_memory_text = "not enough memory to unpack the archive";

// Owns a descriptor and closes it on every early return. release() hands it back, so the final
// close can be checked.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Reads errno, so it must be called straight after the failing call.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// ---- zip ------------------------------------------------------------------

Result<void> walk_zip(std::span<const std::uint8_t> bytes, const fs::path& destination, UnpackBudget& budget) {
  auto directory = read_zip_directory(bytes, budget.limits().max_entries);
  if (!directory) return std::unexpected(Error::zip(Cause::of(directory.error())));
  for (const ZipEntryInfo& entry : directory->entries) {
    // The entry is charged before it is opened, so links that are skipped below still count.
    if (auto taken = budget.take_entry(); !taken) return taken;
    auto reader = open_zip_entry(bytes, *directory, entry, budget.bytes_left());
    if (!reader) return std::unexpected(Error::zip(Cause::of(reader.error())));
    // Links are opened but never written.
    if (zip_entry_is_symlink(entry)) {
      TLOG_DEBUG(log_target, "Skipping the link {}", lossy_utf8(entry.name_bytes));
      continue;
    }
    const std::string name = zip_entry_name(entry);
    auto path = join_entry_path(destination, name);
    if (!path) return std::unexpected(path.error());
    // A stored name ending in '/' or '\' marks a folder; the raw bytes are checked, not the
    // converted name.
    const char last = entry.name_bytes.empty() ? '\0' : entry.name_bytes.back();
    if (last == '/' || last == '\\') {
      if (auto made = make_folders(*path); !made) return made;
      continue;
    }
    ZipEntryReader& source = **reader;
    // This reader's bytes are charged inside write_entry_file, unlike tar's.
    if (auto written = write_entry_file(*path, [&](std::span<std::uint8_t> out) { return source.read(out); }, &budget);
        !written)
      return written;
  }
  return {};
}

// ---- tar.gz ---------------------------------------------------------------

// The decompressed bytes of a gzip stream (members one after the other).
class GzipStream {
 public:
  explicit GzipStream(std::span<const std::uint8_t> input) : input_(input) {
    // 16 + MAX_WBITS makes zlib expect a gzip wrapper. A failed start is reported on the first
    // read, not here.
    ok_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
    z_.next_in = const_cast<Bytef*>(input_.data());
    // avail_in is a uInt, so input larger than UINT_MAX is fed in pieces, and fed_ counts what has
    // been handed to zlib.
    z_.avail_in = static_cast<uInt>(std::min<std::size_t>(input_.size(), UINT_MAX));
    fed_ = z_.avail_in;
  }
  ~GzipStream() { inflateEnd(&z_); }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Up to out.size() bytes, 0 at the end of the last member.
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) {
    if (!ok_) return std::unexpected(std::string("could not start the gzip decoder"));
    if (ended_ || out.empty()) return 0;
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT_MAX));
    const uInt wanted = z_.avail_out;
    // Loops until some output appears or the stream ends, so a return of 0 means only the end.
    while (z_.avail_out == wanted) {
      if (z_.avail_in == 0 && fed_ < input_.size()) {
        const std::size_t n = std::min<std::size_t>(input_.size() - fed_, UINT_MAX);
        z_.next_in = const_cast<Bytef*>(input_.data() + fed_);
        z_.avail_in = static_cast<uInt>(n);
        fed_ += n;
      }
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        // Another member may follow; anything else after the stream is ignored.
        const std::size_t at = fed_ - z_.avail_in;
        // The two gzip magic bytes mean another member follows; inflateReset keeps gzip mode and
        // continues into the same output.
        if (input_.size() - at >= 2 && input_[at] == 0x1F && input_[at + 1] == 0x8B) {
          inflateReset(&z_);
          continue;
        }
        ended_ = true;
        break;
      }
      // A buffer error with all input used means the data stopped partway through a member.
      if (rc == Z_BUF_ERROR && z_.avail_in == 0 && fed_ >= input_.size())
        return std::unexpected(std::string("unexpected end of gzip data"));
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        return std::unexpected(std::string("corrupt gzip data: ") + (z_.msg != nullptr ? z_.msg : "invalid data"));
    }
    return wanted - z_.avail_out;
  }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t fed_ = 0;
  z_stream z_{};
  bool ok_ = false;
  bool ended_ = false;
};

// Charges every byte read through it to the budget, so headers, padding and skipped entries count
// as well as file data.
class TarReader {
 public:
  TarReader(GzipStream& gz, UnpackBudget& budget) : gz_(gz), budget_(budget) {}

  // Reads exactly out.size() bytes; false at a clean end before the first byte.
  std::expected<bool, std::string> read_exact(std::span<std::uint8_t> out) {
    std::size_t got = 0;
    while (got < out.size()) {
      auto n = gz_.read(out.subspan(got));
      if (!n) return std::unexpected(n.error());
      if (*n == 0) {
        // Ending partway through a read is an error; ending before the first byte is the clean
        // end.
        if (got == 0) return false;
        return std::unexpected(std::string("unexpected end of the tar archive"));
      }
      got += *n;
    }
    consumed_ += out.size();
    if (auto taken = budget_.take_bytes(out.size()); !taken) return std::unexpected(budget_.too_many_bytes_text());
    return true;
  }

  // Reads and discards. An end reached while skipping is an error, because the header promised
  // those bytes.
  std::expected<void, std::string> skip(std::uint64_t n) {
    std::array<std::uint8_t, copy_buffer_size> buffer;
    while (n > 0) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, buffer.size()));
      auto got = read_exact(std::span(buffer.data(), chunk));
      if (!got) return std::unexpected(got.error());
      if (!*got) return std::unexpected(std::string("unexpected end of the tar archive"));
      n -= chunk;
    }
    return {};
  }

  std::uint64_t consumed() const { return consumed_; }

 private:
  GzipStream& gz_;
  UnpackBudget& budget_;
  std::uint64_t consumed_ = 0;
};

// Parses a numeric header field. When the first byte's top bit is set, the field is base-256.
// Otherwise it is octal digits after optional leading spaces, closed by spaces or NULs. Stray
// characters or an overflow give nothing, and a field with no digits reads as 0. Example:
// "0000644\0" gives 420.
std::optional<std::uint64_t> tar_number(const std::uint8_t* field, std::size_t length) {
  if ((field[0] & 0x80) != 0) {
    // Base-256, big-endian, the first byte's top bit a marker.
    std::uint64_t value = field[0] & 0x7F;
    for (std::size_t i = 1; i < length; ++i) {
      if (value > (UINT64_MAX >> 8)) return std::nullopt;
      value = value << 8 | field[i];
    }
    return value;
  }
  std::size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  std::uint64_t value = 0;
  bool any = false;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value > (UINT64_MAX >> 3)) return std::nullopt;
    value = value << 3 | (field[i] - '0');
    any = true;
  }
  for (; i < length; ++i)
    if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
  if (!any) return 0;
  return value;
}

std::string tar_text(const std::uint8_t* field, std::size_t length) {
  const auto* p = reinterpret_cast<const char*>(field);
  // Stops at the first NUL or at the field's end, so a full field with no terminator is kept
  // whole.
  return std::string(p, strnlen(p, length));
}

// The checksum field itself counts as eight spaces. A match with either the unsigned or the signed
// byte sum is accepted.
bool header_checksum_matches(const std::array<std::uint8_t, 512>& h) {
  const auto stored = tar_number(h.data() + 148, 8);
  if (!stored) return false;
  std::uint64_t unsigned_sum = 0;
  std::int64_t signed_sum = 0;
  for (std::size_t i = 0; i < 512; ++i) {
    const std::uint8_t b = (i >= 148 && i < 156) ? ' ' : h[i];
    unsigned_sum += b;
    signed_sum += static_cast<std::int8_t>(b);
  }
  return *stored == unsigned_sum || static_cast<std::int64_t>(*stored) == signed_sum;
}

// Only the path and size records are kept; other keys are ignored.
struct PaxRecords {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size;
};

// "<length> <key>=<value>\n" records; a malformed one is passed over.
void parse_pax(std::string_view data, PaxRecords& out) {
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t space = data.find(' ', at);
    if (space == std::string_view::npos) return;
    std::uint64_t length = 0;
    bool digits = space > at;
    for (std::size_t i = at; i < space; ++i) {
      // The length > data.size() test stops the digit loop before the number can overflow.
      if (data[i] < '0' || data[i] > '9' || length > data.size()) {
        digits = false;
        break;
      }
      length = length * 10 + static_cast<std::uint64_t>(data[i] - '0');
    }
    // The length covers the whole record, including its digits, space and newline, so it must
    // exceed that prefix and fit in what is left. Example: "12 path=a/b\n" gives the 9-byte record
    // "path=a/b\n". A bad length ends parsing, since the next record can't be found.
    if (!digits || length <= space - at + 1 || length > data.size() - at) return;
    const std::string_view record = data.substr(space + 1, at + length - space - 1);
    at += length;
    // A record without its closing newline is passed over, but parsing goes on.
    if (record.empty() || record.back() != '\n') continue;
    const std::size_t eq = record.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = record.substr(0, eq);
    // The value stops before the closing newline.
    const std::string_view value = record.substr(eq + 1, record.size() - eq - 2);
    if (key == "path") {
      out.path = std::string(value);
    } else if (key == "size") {
      std::uint64_t n = 0;
      bool ok = !value.empty();
      for (const char c : value) {
        if (c < '0' || c > '9' || n > UINT64_MAX / 10) {
          ok = false;
          break;
        }
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (ok) out.size = n;
    }
  }
}

// An upper bound on a long-name or pax record, checked before its buffer is allocated.
constexpr std::uint64_t max_meta_record = 1 << 20;

Result<void> walk_tar_gz(std::span<const std::uint8_t> bytes, const fs::path& destination, UnpackBudget& budget) {
  GzipStream gz(bytes);
  TarReader tar(gz, budget);
  const auto header_error = [&](std::string text) { return std::unexpected(Error::io(destination, std::move(text))); };
  // Meta records apply only to the next real entry and are cleared after it.
  std::optional<std::string> long_name;
  PaxRecords pax;
  std::array<std::uint8_t, 512> h{};
  for (;;) {
    auto got = tar.read_exact(h);
    if (!got) return header_error(got.error());
    // Input that ends before a header, or a zero block, ends the archive successfully; a second
    // end block is not read.
    if (!*got) return {};
    if (std::all_of(h.begin(), h.end(), [](std::uint8_t b) { return b == 0; })) return {};
    if (!header_checksum_matches(h)) return header_error("archive header checksum mismatch");
    const char type = static_cast<char>(h[156]);
    auto size = tar_number(h.data() + 124, 12);
    if (!size) return header_error("invalid size field in an archive header");
    // A pax size replaces the header's size for the following entry, but not for further meta
    // records.
    if (pax.size && type != 'x' && type != 'L' && type != 'K') size = pax.size;
    // Data is padded to 512-byte blocks. Example: size 1000 gives 1024, and size 0 gives 0.
    const std::uint64_t padded = (*size + 511) / 512 * 512;

    if (type == 'L' || type == 'K' || type == 'x') {
      // Records that apply to the entry that follows them.
      if (*size > max_meta_record) return header_error("an extended archive header is too large");
      std::string data(static_cast<std::size_t>(padded), '\0');
      auto read = tar.read_exact(std::span(reinterpret_cast<std::uint8_t*>(data.data()), data.size()));
      if (!read) return header_error(read.error());
      if (!*read && padded > 0) return header_error("unexpected end of the tar archive");
      // Drops the padding; a 'K' record is read and then discarded.
      data.resize(static_cast<std::size_t>(*size));
      if (type == 'L') {
        // Drops the NUL that often closes a long-name record.
        if (!data.empty() && data.back() == '\0') data.pop_back();
        long_name = std::move(data);
      } else if (type == 'x') {
        parse_pax(data, pax);
      }
      continue;
    }

    if (auto taken = budget.take_entry(); !taken) return taken;
    std::string name;
    // Names are chosen in order of priority: the long-name record, then the pax path, then the
    // header name with any ustar prefix joined by '/'.
    if (long_name) name = *long_name;
    else if (pax.path) name = *pax.path;
    else {
      name = tar_text(h.data(), 100);
      const bool ustar = std::memcmp(h.data() + 257, "ustar\0", 6) == 0 && std::memcmp(h.data() + 263, "00", 2) == 0;
      if (ustar) {
        const std::string prefix = tar_text(h.data() + 345, 155);
        if (!prefix.empty()) name = prefix + "/" + name;
      }
    }
    long_name.reset();
    pax = PaxRecords{};

    // Only '\0' and '0' (files) and '5' (folders) are made; every other type is skipped together
    // with its data.
    const bool file = type == '\0' || type == '0';
    const bool folder = type == '5';
    if (!file && !folder) {
      TLOG_DEBUG(log_target, "Skipping the tar entry {} of type {:?}", lossy_utf8(name), type);
      if (auto skipped = tar.skip(padded); !skipped) return header_error(skipped.error());
      continue;
    }
    if (!is_valid_utf8(name))
      return header_error("only Unicode paths are supported on Windows: " + lossy_utf8(name));
    auto path = join_entry_path(destination, name);
    if (!path) return std::unexpected(path.error());
    if (folder) {
      if (auto made = make_folders(*path); !made) return made;
      if (auto skipped = tar.skip(padded); !skipped) return header_error(skipped.error());
      continue;
    }
    // Counts file bytes still unread, so the source stops at the entry's size and leaves the
    // padding behind.
    std::uint64_t left = *size;
    auto written = write_entry_file(
        *path,
        [&](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, out.size()));
          if (n == 0) return 0;
          auto read = tar.read_exact(out.first(n));
          if (!read) return std::unexpected(read.error());
          if (!*read) return std::unexpected(std::string("unexpected end of the tar archive"));
          left -= n;
          return n;
        },
        nullptr);  // the tar stream counts its bytes itself
    if (!written) return written;
    // Skips the padding that follows the file data.
    if (auto skipped = tar.skip(padded - *size); !skipped) return header_error(skipped.error());
  }
}

}  // namespace

// An existing folder is fine. Anything else at the path that is not a folder gives
// not_a_directory.
Result<void> make_folders(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return std::unexpected(Error::io(path, ec));
  if (!fs::is_directory(path, ec)) return std::unexpected(Error::io(path, std::make_error_code(std::errc::not_a_directory)));
  return {};
}

Result<void> write_entry_file(const fs::path& path, const EntryBytes& bytes, UnpackBudget* budget) {
  if (path.has_parent_path()) {
    const fs::path parent = path.parent_path();
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(Error::io(parent, ec));
  }
  // Links are never made by unpacking; refusing to follow one is a second guard.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.get() < 0) return std::unexpected(Error::io(path, last_error()));
  std::array<std::uint8_t, copy_buffer_size> buffer;
  for (;;) {
    auto n = bytes(buffer);
    if (!n) return std::unexpected(Error::io(path, n.error()));
    if (*n == 0) break;
    // Bytes are charged before they are written, so an over-budget chunk never reaches the file.
    if (budget != nullptr)
      if (auto taken = budget->take_bytes(*n); !taken) return taken;
    std::size_t done = 0;
    while (done < *n) {
      const ssize_t w = ::write(fd.get(), buffer.data() + done, *n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(Error::io(path, last_error()));
      }
      done += static_cast<std::size_t>(w);
    }
  }
  // release() keeps the destructor from closing twice, so the close result can be reported.
  if (::close(fd.release()) != 0) return std::unexpected(Error::io(path, last_error()));
  return {};
}

Result<void> extract_archive(std::span<const std::uint8_t> bytes, const fs::path& destination) {
  // The default limits are derived from the archive's size.
  return extract_archive(bytes, destination, default_unpack_limits(bytes.size()));
}

Result<void> extract_archive(std::span<const std::uint8_t> bytes, const fs::path& destination,
                             const UnpackLimits& limits) {
  std::error_code ec;
  // The destination must already exist, because canonical fails otherwise.
  const fs::path canonical = fs::canonical(destination, ec);
  if (ec) return std::unexpected(Error::io(destination, ec));
  const auto kind = sniff_archive(bytes);
  if (!kind) return std::unexpected(Error::unknown_archive());
  TLOG_DEBUG(log_target, "Unpacking {} bytes of {} into {}", bytes.size(), archive_kind_name(*kind),
             path_text(canonical));
  // A fresh budget for each call, tied to the kind and the canonical destination.
  UnpackBudget budget(limits, *kind, canonical);
  // Whatever a walk could not allocate ends the unpacking as its failure.
  try {
    switch (*kind) {
      case ArchiveKind::Zip: return walk_zip(bytes, canonical, budget);
      case ArchiveKind::TarGz: return walk_tar_gz(bytes, canonical, budget);
      case ArchiveKind::SevenZip: return extract_7z(bytes, canonical, budget);
      case ArchiveKind::Rar: return extract_rar_archive(bytes, canonical, budget);
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(budget.failure(std::string(out_of_memory_text)));
  } catch (const std::length_error&) {
    return std::unexpected(budget.failure(std::string(out_of_memory_text)));
  }
  // Reached only if the kind matches no case.
  return {};
}

}  // namespace tarnwick::core
