#include "core/mpq/file.h"

#include <bzlib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fmt/format.h>

namespace tarnwick::core::mpq {
namespace {

constexpr std::uint8_t MASK_ZLIB = 0x02;
constexpr std::uint8_t MASK_BZIP2 = 0x10;
constexpr std::size_t RESERVE_AHEAD = 1 << 20;
// The first step by which a growing output buffer is extended; each later
// step doubles it.
constexpr std::size_t GROWTH_STEP = 64 << 10;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Decoder memory kept between sectors on each thread. A bzip2 decoder asks
// for several megabytes each time it starts; handing the same blocks back
// spares the allocator and the kernel that churn on every sector.
class DecoderMemory {
 public:
  ~DecoderMemory() {
    for (auto& block : free_) std::free(block.second);
  }
  void* take(std::size_t size) {
    for (std::size_t i = 0; i < free_.size(); ++i) {
      if (free_[i].first == size) {
        void* p = free_[i].second;
        free_[i] = free_.back();
        free_.pop_back();
        return p;
      }
    }
    void* p = std::malloc(size);
    if (p) sizes_.push_back({p, size});
    return p;
  }
  void give(void* p) {
    if (!p) return;
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      if (sizes_[i].first != p) continue;
      const std::size_t size = sizes_[i].second;
      sizes_[i] = sizes_.back();
      sizes_.pop_back();
      if (free_.size() < KEPT_BLOCKS) {
        free_.push_back({size, p});
        return;
      }
      break;
    }
    std::free(p);
  }

 private:
  static constexpr std::size_t KEPT_BLOCKS = 8;
  std::vector<std::pair<std::size_t, void*>> free_;   // blocks ready for reuse
  std::vector<std::pair<void*, std::size_t>> sizes_;  // blocks handed out
};

thread_local DecoderMemory decoder_memory;

void* take_memory(std::size_t items, std::size_t size) {
  if (size != 0 && items > SIZE_MAX / size) return nullptr;
  return decoder_memory.take(items * size);
}

voidpf zlib_alloc(voidpf, uInt items, uInt size) { return take_memory(items, size); }
void zlib_free(voidpf, voidpf p) { decoder_memory.give(p); }
void* bzip2_alloc(void*, int items, int size) {
  return take_memory(static_cast<std::size_t>(items), static_cast<std::size_t>(size));
}
void bzip2_free(void*, void* p) { decoder_memory.give(p); }

enum class Step { Full, End, Error, Stalled };

// A zlib stream decoder over one sector's bytes.
class ZlibDecoder {
 public:
  explicit ZlibDecoder(std::span<const std::uint8_t> in) {
    z_.zalloc = zlib_alloc;
    z_.zfree = zlib_free;
    ready_ = inflateInit(&z_) == Z_OK;
    // zlib counts in 32-bit units; a sector's bytes are far fewer.
    z_.next_in = const_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(in.size());
    if (!ready_) error = "the zlib decoder could not start";
  }
  ~ZlibDecoder() {
    if (ready_) inflateEnd(&z_);
  }
  ZlibDecoder(const ZlibDecoder&) = delete;
  ZlibDecoder& operator=(const ZlibDecoder&) = delete;

  // Decodes into `out` until it is full, the stream ends, or it fails.
  Step step(std::span<std::uint8_t> out, std::size_t& made) {
    if (!ready_) return Step::Error;
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    for (;;) {
      const uInt before_out = z_.avail_out;
      const int ret = inflate(&z_, Z_NO_FLUSH);
      made = out.size() - z_.avail_out;
      if (ret == Z_STREAM_END) return Step::End;
      if (ret == Z_NEED_DICT) {
        error = "the zlib stream needs a preset dictionary";
        return Step::Error;
      }
      if (ret != Z_OK && ret != Z_BUF_ERROR) {
        error = z_.msg ? z_.msg : "the zlib stream is invalid";
        return Step::Error;
      }
      if (z_.avail_out == 0) return Step::Full;
      if (z_.avail_in == 0 && (ret == Z_BUF_ERROR || before_out == z_.avail_out)) return Step::Stalled;
    }
  }
  std::string error;

 private:
  z_stream z_{};
  bool ready_ = false;
};

std::string bzip2_error_text(int ret) {
  switch (ret) {
    case BZ_DATA_ERROR: return "the bzip2 data is corrupt";
    case BZ_DATA_ERROR_MAGIC: return "the bzip2 stream has no valid signature";
    case BZ_MEM_ERROR: return "the bzip2 decoder ran out of memory";
    default: return fmt::format("the bzip2 decoder failed ({})", ret);
  }
}

// A bzip2 stream decoder over one sector's bytes.
class Bzip2Decoder {
 public:
  explicit Bzip2Decoder(std::span<const std::uint8_t> in) {
    s_.bzalloc = bzip2_alloc;
    s_.bzfree = bzip2_free;
    ready_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
    s_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    s_.avail_in = static_cast<unsigned>(in.size());
    if (!ready_) error = "the bzip2 decoder could not start";
  }
  ~Bzip2Decoder() {
    if (ready_) BZ2_bzDecompressEnd(&s_);
  }
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

  Step step(std::span<std::uint8_t> out, std::size_t& made) {
    if (!ready_) return Step::Error;
    s_.next_out = reinterpret_cast<char*>(out.data());
    s_.avail_out = static_cast<unsigned>(out.size());
    for (;;) {
      const unsigned before_out = s_.avail_out;
      const unsigned before_in = s_.avail_in;
      const int ret = BZ2_bzDecompress(&s_);
      made = out.size() - s_.avail_out;
      if (ret == BZ_STREAM_END) return Step::End;
      if (ret != BZ_OK) {
        error = bzip2_error_text(ret);
        return Step::Error;
      }
      if (s_.avail_out == 0) return Step::Full;
      if (s_.avail_in == 0 && before_in == 0 && before_out == s_.avail_out) return Step::Stalled;
    }
  }
  std::string error;

 private:
  bz_stream s_{};
  bool ready_ = false;
};

// What a decoder made of a sector: how many bytes (at most expected + 1), or
// why it failed.
struct Decoded {
  std::uint64_t length = 0;
  std::string error;
};

// Runs a decoder to the end of its stream, but never past expected + 1 bytes
// of output. `window(produced)` gives the place for the next bytes: never
// empty, never more than expected + 1 - produced bytes.
template <typename Decoder, typename Window>
Decoded decode_stream(Decoder& decoder, std::uint64_t expected, Window&& window) {
  std::uint64_t produced = 0;
  for (;;) {
    const std::span<std::uint8_t> out = window(produced);
    std::size_t made = 0;
    const Step step = decoder.step(out, made);
    produced += made;
    switch (step) {
      case Step::End: return {produced, {}};
      case Step::Error: return {produced, std::move(decoder.error)};
      case Step::Stalled: return {produced, "the compressed data ends early"};
      case Step::Full:
        if (produced > expected) return {produced, {}};  // one byte too many is enough to tell
        break;
    }
  }
}

// Decodes one sector (mask byte first) of `expected` bytes through `window`;
// nothing on success, else the reason.
template <typename Window>
std::optional<std::string> decode_masked(std::span<const std::uint8_t> stored, std::uint64_t expected,
                                         std::uint64_t& produced, Window&& window) {
  if (stored.empty()) return std::string("has an empty compressed sector");
  const std::uint8_t mask = stored[0];
  Decoded decoded;
  if (mask == MASK_ZLIB) {
    ZlibDecoder decoder(stored.subspan(1));
    decoded = decode_stream(decoder, expected, window);
  } else if (mask == MASK_BZIP2) {
    Bzip2Decoder decoder(stored.subspan(1));
    decoded = decode_stream(decoder, expected, window);
  } else {
    return fmt::format("is compressed with 0x{:02x}, which isn't supported", mask);
  }
  produced = decoded.length;
  if (!decoded.error.empty()) return fmt::format("has corrupt compressed data: {}", decoded.error);
  if (decoded.length != expected) {
    return fmt::format("has a sector of {} bytes where {} are expected", decoded.length, expected);
  }
  return std::nullopt;
}

// A whole-buffer DEFLATE decoder kept per thread.
struct WholeInflater {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  ~WholeInflater() { libdeflate_free_decompressor(decompressor); }
};

thread_local WholeInflater whole_inflater;

// Decompresses one sector straight into `out` (exactly out.size() bytes
// expected); nothing on success, else the reason. A zlib sector that decodes
// to exactly its size takes the whole-buffer decoder; anything else (another
// method, damage, a wrong size) is decoded again by the stream decoders,
// whose findings and texts are the reader's.
std::optional<std::string> decompress_into(std::span<const std::uint8_t> stored, std::span<std::uint8_t> out) {
  if (stored.size() > 1 && stored[0] == MASK_ZLIB && whole_inflater.decompressor != nullptr &&
      libdeflate_zlib_decompress(whole_inflater.decompressor, stored.data() + 1, stored.size() - 1, out.data(),
                                 out.size(), nullptr) == LIBDEFLATE_SUCCESS)
    return std::nullopt;
  std::uint8_t extra = 0;
  std::uint64_t produced = 0;
  return decode_masked(stored, out.size(), produced, [&](std::uint64_t at) {
    return at < out.size() ? out.subspan(static_cast<std::size_t>(at)) : std::span<std::uint8_t>(&extra, 1);
  });
}

// Decompresses into a buffer that grows with the output (reserved at most
// 1 MiB ahead), so that a claimed size never allocates by itself.
std::expected<std::vector<std::uint8_t>, std::string> decompress_growing(std::span<const std::uint8_t> stored,
                                                                         std::uint64_t expected) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, RESERVE_AHEAD)));
  std::uint64_t produced = 0;
  auto reason = decode_masked(stored, expected, produced, [&](std::uint64_t at) {
    out.resize(static_cast<std::size_t>(at));
    const std::uint64_t room = expected + 1 - at;
    const std::uint64_t chunk = std::min(room, std::max<std::uint64_t>(at, GROWTH_STEP));
    out.resize(static_cast<std::size_t>(at + chunk));
    return std::span<std::uint8_t>(out.data() + at, static_cast<std::size_t>(chunk));
  });
  if (reason) return std::unexpected(std::move(*reason));
  out.resize(static_cast<std::size_t>(produced));
  return out;
}

// Grows `out` by `n` bytes and gives the new tail.
std::span<std::uint8_t> grow(std::vector<std::uint8_t>& out, std::size_t n) {
  const std::size_t old = out.size();
  if (out.capacity() < old + n) out.reserve(std::max(old + n, out.capacity() * 2));
  out.resize(old + n);
  return std::span<std::uint8_t>(out.data() + old, n);
}

std::uint32_t file_key(std::string_view name, const MpqEntry& entry) {
  const std::size_t cut = name.find_last_of("\\/");
  const std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  std::uint32_t key = file_key_hash(base);
  if (entry.flags & FILE_FIX_KEY) key = (key + entry.offset) ^ entry.file_size;
  return key;
}

// Decodes one UTF-8 sequence at `p` (valid input assumed).
char32_t decode_at(const unsigned char* p, std::size_t& length) {
  if (p[0] < 0x80) {
    length = 1;
    return p[0];
  }
  if (p[0] < 0xE0) {
    length = 2;
    return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (p[0] < 0xF0) {
    length = 3;
    return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  length = 4;
  return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
         (p[3] & 0x3F);
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) len = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, min = 0x10000;
    else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    std::size_t used;
    const char32_t cp = decode_at(p + i, used);
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t len;
    if (!unicode_space(decode_at(p + begin, len))) break;
    begin += len;
  }
  std::size_t end = begin;
  std::size_t i = begin;
  while (i < s.size()) {
    std::size_t len;
    const char32_t c = decode_at(p + i, len);
    i += len;
    if (!unicode_space(c)) end = i;
  }
  return s.substr(begin, end - begin);
}

// A buffer for stored sector bytes, kept per thread between reads and never
// filled with zeros first: every byte of it is read over before it is used.
class ScratchBuffer {
 public:
  std::span<std::uint8_t> get(std::size_t size) {
    if (size > capacity_) {
      data_.reset(new std::uint8_t[size]);
      capacity_ = size;
    }
    return std::span<std::uint8_t>(data_.get(), size);
  }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
};

thread_local ScratchBuffer sector_scratch;

// One compressed-file sector of a read: where it is stored (from the block's
// offset), how long it is once decoded, which part of it the read wants and
// where that part goes in the output.
struct PlannedSector {
  std::uint64_t index = 0;
  std::uint64_t lo = 0, hi = 0;
  std::uint64_t expected = 0;
  std::uint64_t want_lo = 0, want_hi = 0;
  std::size_t out_at = 0;
};

// Decrypts (with `key`) and decodes one sector, putting the wanted part in
// `dest`; nothing on success, else the reason.
std::optional<std::string> decode_sector(const PlannedSector& p, std::span<const std::uint8_t> stored,
                                         std::span<std::uint8_t> dest, bool encrypted, std::uint32_t key) {
  thread_local std::vector<std::uint8_t> decrypted;
  thread_local std::vector<std::uint8_t> whole;
  if (encrypted) {
    decrypted.assign(stored.begin(), stored.end());
    decrypt_mpq_block(std::span<std::uint8_t>(decrypted), key);
    stored = decrypted;
  }
  if (stored.size() == p.expected) {
    // Stored plain, whatever its first byte.
    std::memcpy(dest.data(), stored.data() + p.want_lo, dest.size());
    return std::nullopt;
  }
  if (p.want_lo == 0 && p.want_hi == p.expected) return decompress_into(stored, dest);
  whole.resize(static_cast<std::size_t>(p.expected));
  if (auto reason = decompress_into(stored, whole)) return reason;
  std::memcpy(dest.data(), whole.data() + p.want_lo, dest.size());
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decompress_sector(std::span<const std::uint8_t> stored,
                                                                        std::uint64_t expected) {
  return decompress_growing(stored, expected);
}

std::vector<std::uint64_t> widen_sector_offsets(std::span<const std::uint32_t> offsets) {
  return std::vector<std::uint64_t>(offsets.begin(), offsets.end());
}

Result<std::vector<std::uint8_t>> read_single_unit(MpqArchive& archive, const MpqEntry& entry, bool encrypted,
                                                   std::uint32_t key, std::string_view name, std::uint64_t start,
                                                   std::uint64_t end) {
  if (entry.file_size > MAX_READ_SIZE) {
    return std::unexpected(mpq_file_error(archive.path, name, "is too big for a single piece"));
  }
  const bool compressed = (entry.flags & FILE_COMPRESS) && entry.compressed_size < entry.file_size;
  if (!compressed) {
    // Stored as it is: only the bytes up to the end are needed (rounded to
    // whole words when they must be decrypted from the start).
    if (end < start || entry.compressed_size < end) {
      return std::unexpected(mpq_file_error(archive.path, name, "is shorter than its size says"));
    }
    if (!encrypted) return read_archive_bytes(archive, std::uint64_t{entry.offset} + start, end - start);
    const std::uint64_t wanted = std::min<std::uint64_t>(entry.compressed_size, (end + 3) & ~std::uint64_t{3});
    auto bytes = read_archive_bytes(archive, entry.offset, wanted);
    if (!bytes) return bytes;
    decrypt_mpq_block(std::span<std::uint8_t>(*bytes), key);
    return std::vector<std::uint8_t>(bytes->begin() + static_cast<std::ptrdiff_t>(start),
                                     bytes->begin() + static_cast<std::ptrdiff_t>(end));
  }
  auto bytes = read_archive_bytes(archive, entry.offset, entry.compressed_size);
  if (!bytes) return bytes;
  if (encrypted) decrypt_mpq_block(std::span<std::uint8_t>(*bytes), key);
  auto decoded = decompress_growing(*bytes, entry.file_size);
  if (!decoded) return std::unexpected(mpq_file_error(archive.path, name, decoded.error()));
  std::vector<std::uint8_t>& whole = *decoded;
  if (end < start || whole.size() < end) {
    return std::unexpected(mpq_file_error(archive.path, name, "is shorter than its size says"));
  }
  if (start == 0 && end == whole.size()) return whole;
  return std::vector<std::uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(start),
                                   whole.begin() + static_cast<std::ptrdiff_t>(end));
}

Result<std::optional<std::vector<std::uint8_t>>> read_mpq_file(MpqArchive& archive, std::string_view name,
                                                               std::uint64_t start, std::uint64_t end) {
  const auto found = find_mpq_entry(archive, name);
  if (!found || (found->flags & FILE_DELETE_MARKER)) return std::nullopt;
  const MpqEntry& entry = *found;
  const std::uint64_t file_size = entry.file_size;
  end = std::min(end, file_size);
  start = std::min(start, file_size);
  if (start >= end) return std::vector<std::uint8_t>{};

  auto fail = [&](std::string_view text) { return std::unexpected(mpq_file_error(archive.path, name, text)); };
  if (entry.flags & (FILE_IMPLODE | FILE_PATCH | FILE_UNSUPPORTED_HIGH)) {
    return fail("is stored in a way the reader doesn't support");
  }
  if (std::uint64_t{entry.offset} + entry.compressed_size > archive.file_size) {
    return fail("lies beyond the end of the archive");
  }
  const bool compressed = entry.flags & FILE_COMPRESS;
  if (!compressed && entry.compressed_size < entry.file_size) return fail("is shorter than its size says");

  const bool encrypted = entry.flags & FILE_ENCRYPTED;
  const std::uint32_t key = encrypted ? file_key(name, entry) : 0;

  if (entry.flags & FILE_SINGLE_UNIT) {
    auto bytes = read_single_unit(archive, entry, encrypted, key, name, start, end);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::optional<std::vector<std::uint8_t>>(std::move(*bytes));
  }
  if (end - start > MAX_READ_SIZE) return fail("is too big to read at once");

  const std::uint64_t sector_size = archive.sector_size;
  const std::uint64_t first = start / sector_size;
  const std::uint64_t last = (end - 1) / sector_size;

  std::vector<std::uint64_t> table;
  std::uint64_t t0 = 0;
  if (compressed) {
    const std::uint64_t sectors = (file_size + sector_size - 1) / sector_size;
    if ((sectors + 1) * 4 > entry.compressed_size) return fail("has fewer bytes than its sectors need");
    t0 = encrypted ? 0 : first;
    const std::uint64_t count = last - t0 + 2;
    auto raw = read_archive_bytes(archive, std::uint64_t{entry.offset} + 4 * t0, count * 4);
    if (!raw) return std::unexpected(std::move(raw.error()));
    if (encrypted) decrypt_mpq_block(std::span<std::uint8_t>(*raw), key - 1);
    table.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = le32(raw->data() + 4 * i);
  }

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(end - start, RESERVE_AHEAD)));

  if (!compressed) {
    // Plain sectors lie one after another from the block's offset.
    const std::uint64_t at = std::uint64_t{entry.offset};
    if (!encrypted) {
      out.resize(static_cast<std::size_t>(end - start));
      if (auto done = read_archive_into(archive, at + start, out); !done) return std::unexpected(std::move(done.error()));
      return std::optional<std::vector<std::uint8_t>>(std::move(out));
    }
    const auto stored = sector_scratch.get(static_cast<std::size_t>(sector_size));
    for (std::uint64_t k = first; k <= last; ++k) {
      const std::uint64_t sector_start = k * sector_size;
      const std::uint64_t expected = std::min(sector_size, file_size - sector_start);
      const std::uint64_t want_lo = start > sector_start ? start - sector_start : 0;
      const std::uint64_t want_hi = std::min(expected, end - sector_start);
      const auto sector = stored.first(static_cast<std::size_t>(expected));
      if (auto done = read_archive_into(archive, at + sector_start, sector); !done) {
        return std::unexpected(std::move(done.error()));
      }
      decrypt_mpq_block(sector, key + static_cast<std::uint32_t>(k));
      out.insert(out.end(), sector.begin() + static_cast<std::ptrdiff_t>(want_lo),
                 sector.begin() + static_cast<std::ptrdiff_t>(want_hi));
    }
    return std::optional<std::vector<std::uint8_t>>(std::move(out));
  }

  // Compressed sectors go in batches of about 1 MiB of output: each batch's
  // stored bytes are read at once, then its sectors are decoded straight into
  // the output. Errors are reported as a sector-by-sector read meets them: the
  // first damaged sector's.
  std::vector<PlannedSector> batch;
  std::uint64_t k = first;
  while (k <= last) {
    batch.clear();
    std::optional<std::string_view> refusal;
    std::uint64_t batch_bytes = 0;
    std::uint64_t batch_lo = 0, batch_hi = 0;
    while (k <= last && (batch.empty() || batch_bytes < RESERVE_AHEAD)) {
      PlannedSector p;
      p.index = k;
      const std::uint64_t sector_start = k * sector_size;
      p.expected = std::min(sector_size, file_size - sector_start);
      const std::uint64_t i = k - t0;
      if (i + 1 >= table.size()) {
        refusal = "has no offset for a sector";
        break;
      }
      p.lo = table[i];
      p.hi = table[i + 1];
      // A sector never holds more than it expands to; checked before reading.
      if (p.hi > entry.compressed_size || p.hi < p.lo || p.hi - p.lo > p.expected) {
        refusal = "has sectors that don't add up";
        break;
      }
      if (p.hi == p.lo) {
        refusal = "has an empty compressed sector";
        break;
      }
      // Each sector ends where the next begins, so a batch's stored bytes are
      // one range no longer than the sectors' expected lengths together.
      if (batch.empty()) batch_lo = p.lo;
      batch_hi = p.hi;
      p.want_lo = start > sector_start ? start - sector_start : 0;
      p.want_hi = std::min(p.expected, end - sector_start);
      p.out_at = out.size() + batch_bytes;
      batch_bytes += p.want_hi - p.want_lo;
      batch.push_back(p);
      ++k;
    }
    if (!batch.empty()) {
      const std::uint64_t lo = batch_lo, hi = batch_hi;
      const auto stored = sector_scratch.get(static_cast<std::size_t>(hi - lo));
      if (auto done = read_archive_into(archive, std::uint64_t{entry.offset} + lo, stored); !done) {
        return std::unexpected(std::move(done.error()));
      }
      grow(out, static_cast<std::size_t>(batch_bytes));
      for (const PlannedSector& p : batch) {
        const std::span<const std::uint8_t> bytes(stored.data() + (p.lo - lo), p.hi - p.lo);
        const std::span<std::uint8_t> dest(out.data() + p.out_at, p.want_hi - p.want_lo);
        if (auto error = decode_sector(p, bytes, dest, encrypted, key + static_cast<std::uint32_t>(p.index))) {
          return fail(*error);
        }
      }
    }
    if (refusal) return fail(*refusal);
  }
  return std::optional<std::vector<std::uint8_t>>(std::move(out));
}

std::vector<std::string> split_listfile(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> names;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t cut = text.find_first_of("\n\r;", begin);
    if (cut == std::string_view::npos) cut = text.size();
    const std::string_view piece = text.substr(begin, cut - begin);
    if (valid_utf8(piece)) {
      const std::string_view name = trim_unicode(piece);
      if (!name.empty()) names.emplace_back(name);
    }
    begin = cut + 1;
  }
  return names;
}

}  // namespace tarnwick::core::mpq
