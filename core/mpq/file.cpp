#include "core/mpq/file.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

namespace tarnwick::core::mpq {
namespace {

constexpr std::uint8_t MASK_ZLIB = 0x02;
constexpr std::uint8_t MASK_BZIP2 = 0x10;
constexpr std::size_t RESERVE_AHEAD = 1 << 20;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// What a decoder made of a sector: how many bytes (at most expected + 1), or
// why it failed.
struct Decoded {
  std::uint64_t length = 0;
  std::string error;
};

// Inflates a zlib stream into `out`, stopping one byte past its end.
Decoded inflate_zlib(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {0, "the zlib decoder could not start"};
  z.next_in = const_cast<Bytef*>(in.data());
  std::uint8_t extra = 0;
  std::uint64_t produced = 0;
  bool overflow = false;
  std::string error;
  // zlib counts in 32-bit units; a sector is at most 2 MiB, so both fit.
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  for (;;) {
    const uInt before_out = z.avail_out;
    const uInt before_in = z.avail_in;
    const int ret = inflate(&z, Z_NO_FLUSH);
    if (!overflow) produced += before_out - z.avail_out;
    if (overflow && z.avail_out == 0) {
      produced += 1;
      break;
    }
    if (ret == Z_STREAM_END) break;
    if (ret == Z_NEED_DICT) {
      error = "the zlib stream needs a preset dictionary";
      break;
    }
    if (ret != Z_OK && ret != Z_BUF_ERROR) {
      error = z.msg ? z.msg : "the zlib stream is invalid";
      break;
    }
    if (z.avail_out == 0 && !overflow) {
      // The sector is full: one more byte of output tells a stream that is
      // too long from one that ends exactly here.
      overflow = true;
      z.next_out = &extra;
      z.avail_out = 1;
      continue;
    }
    if (z.avail_in == 0 && before_in == 0 && before_out == z.avail_out) {
      error = "the compressed data ends early";
      break;
    }
    if (z.avail_in == 0 && ret == Z_BUF_ERROR) {
      error = "the compressed data ends early";
      break;
    }
  }
  inflateEnd(&z);
  return {produced, std::move(error)};
}

std::string bzip2_error_text(int ret) {
  switch (ret) {
    case BZ_DATA_ERROR: return "the bzip2 data is corrupt";
    case BZ_DATA_ERROR_MAGIC: return "the bzip2 stream has no valid signature";
    case BZ_MEM_ERROR: return "the bzip2 decoder ran out of memory";
    default: return fmt::format("the bzip2 decoder failed ({})", ret);
  }
}

Decoded inflate_bzip2(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  bz_stream s{};
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return {0, "the bzip2 decoder could not start"};
  s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  s.avail_in = static_cast<unsigned>(in.size());
  s.next_out = reinterpret_cast<char*>(out.data());
  s.avail_out = static_cast<unsigned>(out.size());
  char extra = 0;
  std::uint64_t produced = 0;
  bool overflow = false;
  std::string error;
  for (;;) {
    const unsigned before_out = s.avail_out;
    const unsigned before_in = s.avail_in;
    const int ret = BZ2_bzDecompress(&s);
    if (!overflow) produced += before_out - s.avail_out;
    if (overflow && s.avail_out == 0) {
      produced += 1;
      break;
    }
    if (ret == BZ_STREAM_END) break;
    if (ret != BZ_OK) {
      error = bzip2_error_text(ret);
      break;
    }
    if (s.avail_out == 0 && !overflow) {
      overflow = true;
      s.next_out = &extra;
      s.avail_out = 1;
      continue;
    }
    if (s.avail_in == 0 && before_in == 0 && before_out == s.avail_out) {
      error = "the compressed data ends early";
      break;
    }
  }
  BZ2_bzDecompressEnd(&s);
  return {produced, std::move(error)};
}

// Decompresses one sector into `out` (exactly `out.size()` bytes expected);
// nothing on success, else the reason.
std::optional<std::string> decompress_into(std::span<const std::uint8_t> stored, std::span<std::uint8_t> out) {
  if (stored.empty()) return std::string("has an empty compressed sector");
  const std::uint8_t mask = stored[0];
  Decoded decoded;
  if (mask == MASK_ZLIB) {
    decoded = inflate_zlib(stored.subspan(1), out);
  } else if (mask == MASK_BZIP2) {
    decoded = inflate_bzip2(stored.subspan(1), out);
  } else {
    return fmt::format("is compressed with 0x{:02x}, which isn't supported", mask);
  }
  if (!decoded.error.empty()) return fmt::format("has corrupt compressed data: {}", decoded.error);
  if (decoded.length != out.size()) {
    return fmt::format("has a sector of {} bytes where {} are expected", decoded.length, out.size());
  }
  return std::nullopt;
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

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decompress_sector(std::span<const std::uint8_t> stored,
                                                                        std::uint64_t expected) {
  if (stored.empty()) return std::unexpected(std::string("has an empty compressed sector"));
  if (expected > MAX_READ_SIZE) return std::unexpected(std::string("is too big to read at once"));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(expected));
  if (auto reason = decompress_into(stored, out)) return std::unexpected(std::move(*reason));
  return out;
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
  std::vector<std::uint8_t> whole(entry.file_size);
  if (auto reason = decompress_into(*bytes, whole)) {
    return std::unexpected(mpq_file_error(archive.path, name, *reason));
  }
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
  std::vector<std::uint8_t> stored;
  std::vector<std::uint8_t> scratch;
  for (std::uint64_t k = first; k <= last; ++k) {
    const std::uint64_t sector_start = k * sector_size;
    const std::uint64_t expected = std::min(sector_size, file_size - sector_start);
    std::uint64_t lo, hi;
    if (compressed) {
      const std::uint64_t i = k - t0;
      if (i + 1 >= table.size()) return fail("has no offset for a sector");
      lo = table[i];
      hi = table[i + 1];
    } else {
      lo = sector_start;
      hi = lo + expected;
    }
    if (hi > entry.compressed_size || hi < lo) return fail("has sectors that don't add up");
    const std::uint64_t length = hi - lo;
    // A sector never holds more than it expands to; checked before reading.
    if (length > expected) return fail("has sectors that don't add up");

    const std::uint64_t want_lo = start > sector_start ? start - sector_start : 0;
    const std::uint64_t want_hi = std::min(expected, end - sector_start);
    const bool whole = want_lo == 0 && want_hi == expected;
    const std::uint64_t at = std::uint64_t{entry.offset} + lo;
    const std::uint32_t sector_key = key + static_cast<std::uint32_t>(k);

    if (length == expected && whole) {
      auto tail = grow(out, static_cast<std::size_t>(expected));
      if (auto done = read_archive_into(archive, at, tail); !done) return std::unexpected(std::move(done.error()));
      if (encrypted) decrypt_mpq_block(tail, sector_key);
      continue;
    }
    stored.resize(static_cast<std::size_t>(length));
    if (auto done = read_archive_into(archive, at, stored); !done) return std::unexpected(std::move(done.error()));
    if (encrypted) decrypt_mpq_block(std::span<std::uint8_t>(stored), sector_key);
    if (length == expected) {
      out.insert(out.end(), stored.begin() + static_cast<std::ptrdiff_t>(want_lo),
                 stored.begin() + static_cast<std::ptrdiff_t>(want_hi));
      continue;
    }
    if (whole) {
      auto tail = grow(out, static_cast<std::size_t>(expected));
      if (auto reason = decompress_into(stored, tail)) return fail(*reason);
      continue;
    }
    scratch.resize(static_cast<std::size_t>(expected));
    if (auto reason = decompress_into(stored, scratch)) return fail(*reason);
    out.insert(out.end(), scratch.begin() + static_cast<std::ptrdiff_t>(want_lo),
               scratch.begin() + static_cast<std::ptrdiff_t>(want_hi));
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
