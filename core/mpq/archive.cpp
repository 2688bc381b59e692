/*
 * Opens MPQ archives and keeps their hash and block tables in memory. open_mpq and open_mpq_bytes
 * wrap the bytes in an MpqSource, then open_source checks the header (32 bytes, or 44 for version
 * 1), reads both tables through read_mpq_table, decrypts them and turns them into entry vectors.
 * Later reads go through read_archive_into, which checks the range against file_size and asks the
 * source for the bytes. A successful read moves the archive's position to the end of the read, and
 * a failed one clears it. A file source serves small reads from one 16 KiB buffer, so even reads
 * change the archive. find_mpq_entry probes the in-memory hash table from the name's hash.
 */
#include "core/mpq/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fmt/format.h>

namespace tarnwick::core::mpq {
namespace {

// Category of the code unexpected_eof gives, so a short read can be told apart from system errors
// by comparing codes; every value has the same message.
class EofCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "mpq-source"; }
  std::string message(int) const override { return "unexpected end of file"; }
};

// One static instance, so every unexpected_eof() code names the same category object and the
// comparison in mpq_io_error matches.
const EofCategory& eof_category() {
  static const EofCategory category;
  return category;
}

// Little-endian read that doesn't depend on the host's byte order; bytes 01 02 00 00 give 0x0201 =
// 513.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Reads errno, so it has to be called right after the failing system call, before anything else
// can change errno.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Takes the source by value; on any failure the archive is destroyed with it, which closes a file
// source's descriptor.
Result<MpqArchive> open_source(std::filesystem::path name, MpqSource source) {
  MpqArchive archive;
  archive.path = std::move(name);
  archive.reader = std::move(source);

  auto size = archive.reader.size();
  if (!size) return std::unexpected(mpq_io_error(archive.path, size.error()));
  archive.file_size = *size;
  // Fewer than 32 bytes can't hold the base header read next.
  if (archive.file_size < 32) return std::unexpected(mpq_error(archive.path, "isn't an MPQ archive"));

  // Room for the 12 extra bytes version 1 reads at offset 32.
  std::uint8_t header[44] = {};
  if (auto ec = archive.reader.read_at(0, std::span(header, 32))) {
    return std::unexpected(mpq_io_error(archive.path, ec));
  }
  // 0x1A is accepted; 0x1B passes this test only to get the more specific user-data message below.
  if (std::memcmp(header, "MPQ", 3) != 0 || (header[3] != 0x1A && header[3] != 0x1B)) {
    return std::unexpected(mpq_error(archive.path, "isn't an MPQ archive"));
  }
  if (header[3] == 0x1B) {
    return std::unexpected(mpq_error(archive.path, "has a user data header, which isn't supported"));
  }
  // Header fields are little-endian at fixed offsets: header size at 4, version at 12, sector
  // shift at 14, then the table offsets and entry counts.
  const std::uint32_t header_size = le32(header + 4);
  const std::uint16_t version = le16(header + 12);
  const std::uint16_t shift = le16(header + 14);
  const std::uint32_t hash_offset = le32(header + 16);
  const std::uint32_t block_offset = le32(header + 20);
  const std::uint32_t hash_entries = le32(header + 24);
  const std::uint32_t block_entries = le32(header + 28);

  if (version >= 2) {
    return std::unexpected(
        mpq_error(archive.path, fmt::format("has format version {}; only 0 and 1 are supported", version)));
  }
  // Version 0 needs at least 32 header bytes, version 1 at least 44 (32 + 12 × 1).
  if (header_size < 32u + 12u * version) {
    return std::unexpected(mpq_error(archive.path, "has a header too short for its version"));
  }
  if (version == 1) {
    if (auto ec = archive.reader.read_at(32, std::span(header + 32, 12))) {
      return std::unexpected(mpq_io_error(archive.path, ec));
    }
    // Any non-zero extra word is rejected, so all later code can use the 32-bit table and block
    // offsets alone.
    if (le32(header + 32) != 0 || le32(header + 36) != 0 || le32(header + 40) != 0) {
      return std::unexpected(mpq_error(archive.path, "needs offsets beyond 4 GB, which aren't supported"));
    }
  }
  // A shift of at most 12 keeps sector_size between 512 (shift 0) and 512 << 12 = 2 MiB.
  if (shift >= 13) {
    return std::unexpected(mpq_error(archive.path, fmt::format("has sectors of 512 << {} bytes", shift)));
  }
  archive.sector_size = std::uint64_t{512} << shift;
  archive.position = version == 1 ? 44 : 32;
  // n & (n - 1) is zero only for powers of two and for zero: 16 & 15 = 0, but 12 & 11 = 8.
  // find_mpq_entry depends on this to wrap indexes with & (count - 1).
  if ((hash_entries & (hash_entries - 1)) != 0) {
    return std::unexpected(
        mpq_error(archive.path, fmt::format("has a hash table of {} entries, not a power of two", hash_entries)));
  }

  // The hash table is read first, so its errors are the ones reported when both tables are bad.
  auto hashes = read_mpq_table(archive, "hash", hash_offset, hash_entries, "(hash table)");
  if (!hashes) return std::unexpected(std::move(hashes.error()));
  auto blocks = read_mpq_table(archive, "block", block_offset, block_entries, "(block table)");
  if (!blocks) return std::unexpected(std::move(blocks.error()));
  archive.hash_table = compact_hash_table(*hashes);
  archive.block_table = copy_block_table(*blocks);
  return archive;
}

}  // namespace

// Code 1 in the private category; mpq_io_error compares against this value to spot short reads.
std::error_code unexpected_eof() { return std::error_code(1, eof_category()); }

// The moved-from source gets fd -1, so its destructor won't close the descriptor, and a zero
// buffer length, so it never serves stale bytes.
MpqSource::MpqSource(MpqSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      memory_(std::move(other.memory_)),
      buffer_(std::move(other.buffer_)),
      buffer_start_(other.buffer_start_),
      buffer_length_(std::exchange(other.buffer_length_, 0)) {}

// Closes this source's own descriptor before taking the other's; the self-check keeps
// self-assignment from closing the descriptor it would keep.
MpqSource& MpqSource::operator=(MpqSource&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    memory_ = std::move(other.memory_);
    buffer_ = std::move(other.buffer_);
    buffer_start_ = other.buffer_start_;
    buffer_length_ = std::exchange(other.buffer_length_, 0);
  }
  return *this;
}

MpqSource::~MpqSource() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes ownership of fd, which the destructor closes. Only file sources allocate the read buffer.
MpqSource MpqSource::from_file(int fd) {
  MpqSource source;
  source.fd_ = fd;
  source.buffer_ = std::make_unique<std::uint8_t[]>(READ_BUFFER_SIZE);
  return source;
}

MpqSource MpqSource::from_bytes(std::vector<std::uint8_t> bytes) {
  MpqSource source;
  source.memory_ = std::move(bytes);
  return source;
}

// Regular files use fstat's size. Other kinds fall back to seeking to the end, which moves the
// descriptor's offset; reads use pread and don't depend on it.
std::expected<std::uint64_t, std::error_code> MpqSource::size() const {
  if (fd_ < 0) return memory_.size();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::unexpected(last_error());
  if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(end);
}

// Reads straight from the file, as many calls as it takes.
std::error_code MpqSource::fill(std::uint64_t offset, std::span<std::uint8_t> out) {
  // pread may return fewer bytes than asked, so the loop continues from offset + done. Interrupted
  // calls are retried, and a zero return before out is full means the file ended early.
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return unexpected_eof();
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Memory sources copy straight from the vector. File sources first take any overlap from the
// buffer, then either read a large remainder straight into out or refill the buffer from the new
// offset.
std::error_code MpqSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (out.empty()) return {};
  if (fd_ < 0) {
    // Compares against size - offset instead of adding, so a huge offset or length can't wrap
    // around.
    if (offset > memory_.size() || out.size() > memory_.size() - offset) return unexpected_eof();
    std::memcpy(out.data(), memory_.data() + offset, out.size());
    return {};
  }
  // Use what the buffer already holds.
  if (buffer_length_ > 0 && offset >= buffer_start_ && offset < buffer_start_ + buffer_length_) {
    // Example: a buffer of 16384 bytes from 1000 covers up to 17383; 100 bytes at 17300 give skip
    // 16300 and take 84, leaving 16 bytes to fetch at 17384.
    const std::size_t skip = static_cast<std::size_t>(offset - buffer_start_);
    const std::size_t take = std::min(buffer_length_ - skip, out.size());
    std::memcpy(out.data(), buffer_.get() + skip, take);
    out = out.subspan(take);
    offset += take;
  }
  if (out.empty()) return {};
  // A remainder of at least a full buffer skips the buffer. Success leaves its contents as they
  // were; a failure empties it.
  if (out.size() >= READ_BUFFER_SIZE) {
    if (auto ec = fill(offset, out)) {
      buffer_length_ = 0;
      return ec;
    }
    return {};
  }
  // Refill the buffer from `offset`, short near the end of the file.
  buffer_start_ = offset;
  // Cleared before reading, so a failure partway never leaves a half-filled buffer marked valid.
  buffer_length_ = 0;
  // Each call asks for the rest of the buffer, but the loop stops once out's bytes are in; a file
  // that ends just after them leaves a shorter buffer.
  while (buffer_length_ < out.size()) {
    const ssize_t n = ::pread(fd_, buffer_.get() + buffer_length_, READ_BUFFER_SIZE - buffer_length_,
                              static_cast<off_t>(offset + buffer_length_));
    if (n < 0) {
      if (errno == EINTR) continue;
      const auto ec = last_error();
      buffer_length_ = 0;
      return ec;
    }
    if (n == 0) {
      buffer_length_ = 0;
      return unexpected_eof();
    }
    buffer_length_ += static_cast<std::size_t>(n);
  }
  // out is smaller than the buffer here, and the loop guaranteed at least out.size() bytes.
  std::memcpy(out.data(), buffer_.get(), out.size());
  return {};
}

Error mpq_error(const std::filesystem::path& archive, std::string_view reason) {
  return Error::mpq(archive, std::string(reason));
}

// With file "a.dbc" and text "x", the message is "a.dbc: x", under the archive's path.
Error mpq_file_error(const std::filesystem::path& archive, std::string_view file, std::string_view text) {
  return Error::mpq(archive, fmt::format("{}: {}", lossy_utf8(file), text));
}

Error mpq_io_error(const std::filesystem::path& archive, std::error_code ec) {
  // Only the private end-of-file code becomes an Mpq error. Every other code, such as a failed
  // open in open_mpq, becomes an Io error for the path.
  if (ec == unexpected_eof()) return mpq_error(archive, "is cut short");
  return Error::io(archive, ec);
}

Result<MpqArchive> open_mpq(const std::filesystem::path& path) {
  int fd;
  do {
    // Retried while interrupted; O_CLOEXEC keeps the descriptor out of child processes.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(mpq_io_error(path, last_error()));
  return open_source(path, MpqSource::from_file(fd));
}

Result<MpqArchive> open_mpq_bytes(std::filesystem::path name, std::vector<std::uint8_t> bytes) {
  return open_source(std::move(name), MpqSource::from_bytes(std::move(bytes)));
}

// Probing starts at the name's hash index masked to the table size and moves forward with
// wraparound, visiting each slot at most once. Deleted slots are skipped and an empty slot ends
// the search. The first slot whose two hashes match decides the result: a block index outside the
// table or a block without FILE_EXISTS gives nothing, without searching further.
std::optional<MpqEntry> find_mpq_entry(const MpqArchive& archive, std::string_view name) {
  const std::size_t count = archive.hash_table.size();
  // With no slots, count - 1 would wrap to all ones.
  if (count == 0) return std::nullopt;
  const Print print = hash_mpq_name(name);
  std::size_t index = hash_index(name) & (count - 1);
  for (std::size_t probed = 0; probed < count; ++probed, index = (index + 1) & (count - 1)) {
    const MpqHashEntry& slot = archive.hash_table[index];
    if (slot.block_index == HASH_ENTRY_DELETED) continue;
    if (slot.block_index == HASH_ENTRY_EMPTY) return std::nullopt;
    if (slot.hash_a != print.hash_a || slot.hash_b != print.hash_b) continue;
    if (slot.block_index >= archive.block_table.size()) return std::nullopt;
    const MpqBlockEntry& block = archive.block_table[slot.block_index];
    if ((block.flags & FILE_EXISTS) == 0) return std::nullopt;
    return MpqEntry{slot.hash_a,      slot.hash_b,           slot.block_index, block.offset,
                    block.compressed_size, block.file_size, block.flags};
  }
  return std::nullopt;
}

Result<void> read_archive_into(MpqArchive& archive, std::uint64_t offset, std::span<std::uint8_t> out) {
  const std::uint64_t length = out.size();
  // Compared without adding, so offset + length can't overflow.
  if (offset > archive.file_size || length > archive.file_size - offset) {
    return std::unexpected(mpq_error(archive.path, "is cut short"));
  }
  if (auto ec = archive.reader.read_at(offset, out)) {
    archive.position.reset();
    return std::unexpected(mpq_io_error(archive.path, ec));
  }
  archive.position = offset + length;
  return {};
}

Result<std::vector<std::uint8_t>> read_archive_bytes(MpqArchive& archive, std::uint64_t offset,
                                                     std::uint64_t length) {
  // The range is checked before anything is allocated for it.
  if (offset > archive.file_size || length > archive.file_size - offset) {
    return std::unexpected(mpq_error(archive.path, "is cut short"));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (auto done = read_archive_into(archive, offset, bytes); !done) return std::unexpected(std::move(done.error()));
  return bytes;
}

Result<std::vector<std::uint8_t>> read_mpq_table(MpqArchive& archive, std::string_view word, std::uint32_t offset,
                                                 std::uint32_t entries, std::string_view key_name) {
  // Entries are capped before multiplying, so length stays at most 16 MiB; 4096 entries give 65536
  // bytes.
  if (entries > MAX_TABLE_ENTRIES) {
    return std::unexpected(mpq_error(archive.path, fmt::format("has a {} table of {} entries, too many", word, entries)));
  }
  const std::uint64_t length = std::uint64_t{16} * entries;
  if (std::uint64_t{offset} + length > archive.file_size) {
    return std::unexpected(mpq_error(archive.path, fmt::format("has a {} table beyond the end of the file", word)));
  }
  auto bytes = read_archive_bytes(archive, offset, length);
  if (!bytes) return bytes;
  // The whole table is decrypted in place with the key hashed from key_name.
  decrypt_mpq_block(std::span<std::uint8_t>(*bytes), file_key_hash(key_name));
  return bytes;
}

// Each 16-byte record gives the name hashes at bytes 0 and 4 and the block index at 12; bytes 8–11
// are dropped. A trailing partial record is ignored.
std::vector<MpqHashEntry> compact_hash_table(std::span<const std::uint8_t> table) {
  std::vector<MpqHashEntry> entries;
  entries.reserve(table.size() / 16);
  for (std::size_t at = 0; at + 16 <= table.size(); at += 16) {
    const std::uint8_t* p = table.data() + at;
    entries.push_back(MpqHashEntry{le32(p), le32(p + 4), le32(p + 12)});
  }
  return entries;
}

// Four little-endian words per 16-byte record, in on-disk order: offset, compressed size, file
// size, flags.
std::vector<MpqBlockEntry> copy_block_table(std::span<const std::uint8_t> table) {
  std::vector<MpqBlockEntry> entries;
  entries.reserve(table.size() / 16);
  for (std::size_t at = 0; at + 16 <= table.size(); at += 16) {
    const std::uint8_t* p = table.data() + at;
    entries.push_back(MpqBlockEntry{le32(p), le32(p + 4), le32(p + 8), le32(p + 12)});
  }
  return entries;
}

}  // namespace tarnwick::core::mpq
