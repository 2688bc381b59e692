/*
 * Reads Zip archives held in memory. read_zip_directory finds the end record (or its ZIP64 form),
 * works out how far the archive is shifted inside the buffer, and walks the central directory into
 * ZipEntryInfo values. open_zip_entry then takes one of those entries, with the ZipDirectory read
 * from the same bytes, and returns a reader for the entry's decoded bytes. Every reader derives
 * from CheckedReader, which pulls from a method-specific read_raw and enforces the declared size
 * and the CRC-32. Readers other than whole-inflated ones keep spans into the caller's buffer, so
 * that buffer must outlive them. Helper functions turn raw names into UTF-8 and host attributes
 * into a Unix mode.
 */
#include "core/archive/zip.h"

#include <bzlib.h>
#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/archive/inflate64.h"
#include "core/text.h"

namespace tarnwick::core {

namespace {

// Record signatures are compared against le32 of the first four bytes of each record.
constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;

// Little-endian readers; the caller must have checked that 2, 4 or 8 bytes are in range.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

// Every structural error carries this prefix; unsupported features use their own messages.
std::unexpected<std::string> invalid(std::string_view what) {
  return std::unexpected("invalid Zip archive: " + std::string(what));
}

// CRC-32 starting from 0, as stored in Zip headers and the Unicode Path field.
std::uint32_t crc_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<z_size_t>(bytes.size())));
}

// Fills the ZIP64 fields that the fixed fields mark as 0xFFFFFFFF.
void apply_zip64_extra(ZipEntryInfo& entry, const std::uint8_t* data, std::size_t size, bool size_full,
                       bool compressed_full, bool offset_full) {
  // The ZIP64 extra holds only the fields whose fixed value was saturated, in the order size,
  // compressed size, offset. If only the offset is full, for example, its value is the first 8
  // bytes.
  std::size_t at = 0;
  // A field with fewer than 8 bytes left keeps its 32-bit value.
  const auto take = [&](std::uint64_t& field) {
    if (at + 8 > size) return;
    field = le64(data + at);
    at += 8;
  };
  if (size_full) take(entry.size);
  if (compressed_full) take(entry.compressed_size);
  if (offset_full) take(entry.local_offset);
}

void read_extra_fields(ZipEntryInfo& entry, const std::uint8_t* extra, std::size_t length, bool size_full,
                       bool compressed_full, bool offset_full) {
  std::size_t at = 0;
  // Each record is a 2-byte id and a 2-byte length followed by that many bytes.
  while (at + 4 <= length) {
    const std::uint16_t id = le16(extra + at);
    const std::uint16_t size = le16(extra + at + 2);
    at += 4;
    // A record that runs past the extra area ends the walk; records before it still apply.
    if (at + size > length) break;
    const std::uint8_t* data = extra + at;
    // The ZIP64 record goes to apply_zip64_extra.
    if (id == 0x0001) {
      apply_zip64_extra(entry, data, size, size_full, compressed_full, offset_full);
    } else if (id == 0x7075 && size >= 5 && data[0] == 1) {
      // Info-ZIP Unicode Path: version 1, the CRC-32 of the header's name, the name.
      const std::uint32_t crc = le32(data + 1);
      const std::string_view name(reinterpret_cast<const char*>(data + 5), size - 5);
      // The replacement name is used only when the header's name is unchanged since the field was
      // written, as its CRC shows, and the new name is valid UTF-8.
      if (crc == crc_of(entry.name_bytes) && is_valid_utf8(name)) entry.name_bytes.assign(name);
    }
    at += size;
  }
}

// The decoded bytes of an entry pass through this: size and CRC-32 checks.
class CheckedReader : public ZipEntryReader {
 public:
  // Wraps a decoder: read pulls from read_raw, counts and checksums what comes out, and checks the
  // CRC once the decoder reports its end.
  CheckedReader(std::uint64_t declared, std::uint32_t crc) : declared_(declared), expected_crc_(crc) {}

  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) final {
    // An empty buffer returns 0 without touching the decoder or the checks.
    if (out.empty()) return 0;
    auto n = read_raw(out);
    if (!n) return n;
    // End of data: the CRC is compared the first time only, so later reads just return 0.
    if (*n == 0) {
      if (!checked_) {
        checked_ = true;
        if (crc_ != expected_crc_) return std::unexpected(std::string("Invalid checksum"));
      }
      return 0;
    }
    produced_ += *n;
    // The size check comes before the CRC update, so an entry that grows past its declared size
    // fails as soon as the excess appears.
    if (produced_ > declared_) return std::unexpected(std::string("File is larger than its declared uncompressed size"));
    crc_ = static_cast<std::uint32_t>(crc32_z(crc_, out.data(), *n));
    return n;
  }

 protected:
  // Decoded bytes from the compressed data; 0 means the stream has ended.
  virtual std::expected<std::size_t, std::string> read_raw(std::span<std::uint8_t> out) = 0;

 private:
  std::uint64_t declared_;
  std::uint32_t expected_crc_;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool checked_ = false;
};

// An entry's bytes as they lie in the archive, or as they were inflated whole.
class StoredReader final : public CheckedReader {
 public:
  StoredReader(std::span<const std::uint8_t> data, const ZipEntryInfo& e) : CheckedReader(e.size, e.crc32), data_(data) {}
  // data_ views the vector this object owns, so reads come from the inflated copy.
  StoredReader(std::vector<std::uint8_t> inflated, const ZipEntryInfo& e)
      : CheckedReader(e.size, e.crc32), inflated_(std::move(inflated)), data_(inflated_) {}

 private:
  std::expected<std::size_t, std::string> read_raw(std::span<std::uint8_t> out) override {
    // Copies what is left, up to the buffer size; 0 once at_ reaches the end.
    const std::size_t n = std::min(out.size(), data_.size() - at_);
    std::memcpy(out.data(), data_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::vector<std::uint8_t> inflated_;
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

class DeflateReader final : public CheckedReader {
 public:
  DeflateReader(std::span<const std::uint8_t> data, const ZipEntryInfo& e) : CheckedReader(e.size, e.crc32), data_(data) {
    // Negative window bits make zlib read raw DEFLATE with no zlib header. A failed init is
    // remembered and reported on the first read.
    ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
  }
  ~DeflateReader() override { inflateEnd(&z_); }

 private:
  std::expected<std::size_t, std::string> read_raw(std::span<std::uint8_t> out) override {
    if (!ok_) return std::unexpected(std::string("could not start the DEFLATE decoder"));
    if (ended_) return 0;
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT_MAX));
    const uInt wanted = z_.avail_out;
    // Loops until at least one byte is produced or the stream ends, so a return of 0 always means
    // the end.
    while (z_.avail_out == wanted) {
      // Input is handed over in chunks of at most UINT_MAX bytes, since zlib counts in uInt.
      if (z_.avail_in == 0 && at_ < data_.size()) {
        const std::size_t n = std::min<std::size_t>(data_.size() - at_, UINT_MAX);
        z_.next_in = const_cast<Bytef*>(data_.data() + at_);
        z_.avail_in = static_cast<uInt>(n);
        at_ += n;
      }
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      // A buffer error with all input consumed means the stream stopped before its end block.
      if (rc == Z_BUF_ERROR && z_.avail_in == 0 && at_ >= data_.size())
        return std::unexpected(std::string("unexpected end of compressed data"));
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        return std::unexpected(std::string(z_.msg != nullptr ? z_.msg : "corrupt deflate stream"));
    }
    return wanted - z_.avail_out;
  }
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  z_stream z_{};
  bool ok_ = false;
  bool ended_ = false;
};

// DEFLATE turns a byte into at most 1032 bytes; an entry whose declared size
// fits that, the bytes still allowed and this bound is inflated in one go.
constexpr std::uint64_t max_whole_entry = 64ull << 20;

// One libdeflate decompressor per thread (see inflate_whole), freed when the thread ends; a failed
// allocation leaves it null.
struct WholeInflater {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  ~WholeInflater() { libdeflate_free_decompressor(decompressor); }
};

// The entry's bytes when the whole-buffer decoder takes the stream as it
// stands, at most its declared size; else nothing, and the stream decoder
// reads it (and gives the findings on a damaged one).
std::optional<std::vector<std::uint8_t>> inflate_whole(std::span<const std::uint8_t> data, const ZipEntryInfo& e,
                                                       std::uint64_t bytes_left) {
  // A declared size of 10 MiB (10485760 bytes) needs at least 10160 compressed bytes under the
  // 1032 bound; fewer bytes send the entry to the stream decoder.
  if (e.size > max_whole_entry || e.size > bytes_left || e.size / 1032 > data.size()) return std::nullopt;
  thread_local WholeInflater inflater;
  if (inflater.decompressor == nullptr) return std::nullopt;
  // The output is sized to the declared size, so a stream that would produce more fails here and
  // falls back to the streaming decoder.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(e.size));
  std::size_t made = 0;
  if (libdeflate_deflate_decompress(inflater.decompressor, data.data(), data.size(), out.data(), out.size(), &made) !=
      LIBDEFLATE_SUCCESS)
    return std::nullopt;
  // A stream that yields less than declared is kept short; CheckedReader's CRC then judges it.
  out.resize(made);
  return out;
}

// Deflate64 entries are decoded by Inflater over the entry's bytes; this class only adds the size
// and CRC checks.
class Deflate64Reader final : public CheckedReader {
 public:
  Deflate64Reader(std::span<const std::uint8_t> data, const ZipEntryInfo& e)
      : CheckedReader(e.size, e.crc32), inflater_(data, true) {}

 private:
  std::expected<std::size_t, std::string> read_raw(std::span<std::uint8_t> out) override { return inflater_.read(out); }
  Inflater inflater_;
};

class Bzip2Reader final : public CheckedReader {
 public:
  Bzip2Reader(std::span<const std::uint8_t> data, const ZipEntryInfo& e) : CheckedReader(e.size, e.crc32), data_(data) {
    // Verbosity 0 and the normal, non-small memory mode; failure is reported on the first read.
    ok_ = BZ2_bzDecompressInit(&bz_, 0, 0) == BZ_OK;
  }
  // BZ2_bzDecompressEnd runs only after a successful init.
  ~Bzip2Reader() override {
    if (ok_) BZ2_bzDecompressEnd(&bz_);
  }

 private:
  std::expected<std::size_t, std::string> read_raw(std::span<std::uint8_t> out) override {
    if (!ok_) return std::unexpected(std::string("could not start the bzip2 decoder"));
    if (ended_) return 0;
    bz_.next_out = reinterpret_cast<char*>(out.data());
    bz_.avail_out = static_cast<unsigned>(std::min<std::size_t>(out.size(), UINT_MAX));
    const unsigned wanted = bz_.avail_out;
    while (bz_.avail_out == wanted) {
      // Unlike the DEFLATE reader, running out of input before the end marker is an error here.
      if (bz_.avail_in == 0) {
        if (at_ >= data_.size()) return std::unexpected(std::string("unexpected end of compressed data"));
        const std::size_t n = std::min<std::size_t>(data_.size() - at_, UINT_MAX);
        bz_.next_in = const_cast<char*>(reinterpret_cast<const char*>(data_.data() + at_));
        bz_.avail_in = static_cast<unsigned>(n);
        at_ += n;
      }
      const int rc = BZ2_bzDecompress(&bz_);
      if (rc == BZ_STREAM_END) {
        ended_ = true;
        break;
      }
      // Any result other than BZ_OK or BZ_STREAM_END, including a parameter or data error, ends
      // the read.
      if (rc != BZ_OK) return std::unexpected(std::string("corrupt bzip2 data"));
    }
    return wanted - bz_.avail_out;
  }
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  bz_stream bz_{};
  bool ok_ = false;
  bool ended_ = false;
};

class LzmaReader final : public CheckedReader {
 public:
  LzmaReader(std::span<const std::uint8_t> data, const ZipEntryInfo& e, lzma_options_lzma options)
      : CheckedReader(e.size, e.crc32), data_(data), options_(options) {
    // The LZMA1EXT filter reads a raw LZMA1 stream whose size and end marker come from options_.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options_}, {LZMA_VLI_UNKNOWN, nullptr}};
    ok_ = lzma_raw_decoder(&lz_, filters) == LZMA_OK;
  }
  ~LzmaReader() override { lzma_end(&lz_); }

 private:
  std::expected<std::size_t, std::string> read_raw(std::span<std::uint8_t> out) override {
    if (!ok_) return std::unexpected(std::string("could not start the LZMA decoder"));
    if (ended_) return 0;
    lz_.next_out = out.data();
    lz_.avail_out = out.size();
    // Loops until some output is made or the stream ends.
    while (lz_.avail_out == out.size()) {
      // All remaining input is handed over in one go, so every lzma_code call after it runs with
      // LZMA_FINISH.
      if (lz_.avail_in == 0 && at_ < data_.size()) {
        lz_.next_in = data_.data() + at_;
        lz_.avail_in = data_.size() - at_;
        at_ = data_.size();
      }
      const lzma_ret rc = lzma_code(&lz_, at_ >= data_.size() ? LZMA_FINISH : LZMA_RUN);
      if (rc == LZMA_STREAM_END) {
        ended_ = true;
        break;
      }
      // With LZMA_FINISH and no input left, a buffer error means the compressed data is cut short.
      if (rc == LZMA_BUF_ERROR) return std::unexpected(std::string("unexpected end of compressed data"));
      if (rc != LZMA_OK) return std::unexpected(std::string("corrupt LZMA data"));
    }
    return out.size() - lz_.avail_out;
  }
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  lzma_options_lzma options_;
  lzma_stream lz_ = LZMA_STREAM_INIT;
  bool ok_ = false;
  bool ended_ = false;
};

// The glyphs for bytes 0x80 to 0xFF, indexed by byte minus 0x80.
constexpr char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

std::string decode_cp437(std::string_view bytes) {
  std::string out;
  // The reserve is only a guess at the size; append_utf8 grows the string as needed.
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes below 0x80 map to themselves; higher bytes go through cp437_high.
    append_utf8(out, c < 0x80 ? char32_t{c} : char32_t{cp437_high[c - 0x80]});
  }
  return out;
}

std::string zip_entry_name(const ZipEntryInfo& entry) {
  // The choice rests only on whether the bytes are valid UTF-8; otherwise they are read as CP437.
  if (is_valid_utf8(entry.name_bytes)) return entry.name_bytes;
  return decode_cp437(entry.name_bytes);
}

// The host system in the high byte of made_by decides how external_attributes is read; zero
// attributes give no mode.
std::optional<std::uint32_t> zip_unix_mode(const ZipEntryInfo& entry) {
  const std::uint32_t attributes = entry.external_attributes;
  if (attributes == 0) return std::nullopt;
  switch (entry.made_by >> 8) {
    case 0: {  // MS-DOS
      // The DOS directory bit picks a directory mode, else a regular-file mode; the read-only bit
      // then masks off the write bits, so 0x11 gives 0040775 & 0140555 = 0040555.
      std::uint32_t mode = (attributes & 0x10) != 0 ? 0040775 : 0100664;
      if ((attributes & 0x01) != 0) mode &= 0140555;
      return mode;
    }
    // Unix hosts keep st_mode in the high 16 bits.
    case 3: return attributes >> 16;  // Unix
    default:
      // Other hosts are trusted only when they filled in the high 16 bits.
      if ((attributes >> 16) != 0) return attributes >> 16;
      return std::nullopt;
  }
}

bool zip_entry_is_symlink(const ZipEntryInfo& entry) {
  const auto mode = zip_unix_mode(entry);
  // True when every bit of 0120000 is set in the mode.
  return mode && (*mode & 0120000) == 0120000;
}

std::expected<ZipDirectory, std::string> read_zip_directory(std::span<const std::uint8_t> bytes,
                                                            std::uint64_t max_entries) {
  const std::size_t n = bytes.size();
  const std::uint8_t* b = bytes.data();
  // 22 bytes is the fixed size of the end record.
  if (n < 22) return invalid("Invalid zip header");
  // The end record sits in the last 22 + 65535 bytes; take the last one found
  // whose comment fits in what follows it.
  std::size_t end = SIZE_MAX;
  const std::size_t lowest = n > 22 + 0xFFFF ? n - 22 - 0xFFFF : 0;
  // Scans backward from the last place a record fits, so the record nearest the end wins.
  for (std::size_t at = n - 22 + 1; at-- > lowest;) {
    // The comment length at offset 20 must fit within the buffer.
    if (le32(b + at) == end_signature && at + 22 + le16(b + at + 20) <= n) {
      end = at;
      break;
    }
  }
  if (end == SIZE_MAX) return invalid("Could not find central directory end");

  std::uint64_t count = le16(b + end + 10);
  std::uint64_t cd_size = le32(b + end + 12);
  std::uint64_t cd_offset = le32(b + end + 16);
  std::uint64_t cd_end_position = end;
  // ZIP64: a locator right before the end record points at the ZIP64 end record.
  if (end >= 20 && le32(b + end - 20) == zip64_locator_signature) {
    // The locator holds the ZIP64 end record's position, taken as a position in the buffer as it
    // stands.
    const std::uint64_t record = le64(b + end - 20 + 8);
    // The record is 56 bytes long; an archive shorter than that holds none.
    if (n >= 56 && record <= n - 56 && le32(b + record) == zip64_end_signature) {
      // These 64-bit values replace the 16- and 32-bit ones from the end record.
      count = le64(b + record + 32);
      cd_size = le64(b + record + 40);
      cd_offset = le64(b + record + 48);
      cd_end_position = record;
    } else if (count == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF) {
      return invalid("Could not find ZIP64 central directory end");
    }
  }
  // Checked before the reserve, so a forged count cannot force a huge allocation.
  if (count > max_entries) return invalid("the archive holds more entries than allowed");
  // Data put before the archive shifts every offset by the same amount.
  if (cd_offset > cd_end_position || cd_size > cd_end_position - cd_offset)
    return invalid("Invalid central directory size or offset");
  // The directory should end where the end record starts. With a 100-byte stub in front, cd_offset
  // 1000, cd_size 200 and the end at 1300, the shift is 100.
  const std::uint64_t archive_offset = cd_end_position - cd_size - cd_offset;
  // Each central header is at least 46 bytes, so cd_size 460 allows no more than 11 entries.
  if (count > cd_size / 46 + 1 && count != 0) return invalid("Invalid central directory size or offset");

  ZipDirectory dir;
  dir.archive_offset = archive_offset;
  dir.entries.reserve(static_cast<std::size_t>(count));
  std::uint64_t at = archive_offset + cd_offset;
  const std::uint64_t cd_limit = archive_offset + cd_offset + cd_size;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Each header must start inside the directory and carry the central signature.
    if (at + 46 > cd_limit || le32(b + at) != central_signature) return invalid("Invalid Central Directory header");
    const std::uint8_t* h = b + at;
    ZipEntryInfo e;
    e.made_by = le16(h + 4);
    e.flags = le16(h + 8);
    e.method = le16(h + 10);
    e.crc32 = le32(h + 16);
    e.compressed_size = le32(h + 20);
    e.size = le32(h + 24);
    const std::size_t name_length = le16(h + 28);
    const std::size_t extra_length = le16(h + 30);
    const std::size_t comment_length = le16(h + 32);
    e.external_attributes = le32(h + 38);
    e.local_offset = le32(h + 42);
    // The name, extra and comment lengths are checked against the directory end before any of them
    // is read.
    if (at + 46 + name_length + extra_length + comment_length > cd_limit)
      return invalid("Invalid Central Directory header");
    e.name_bytes.assign(reinterpret_cast<const char*>(h + 46), name_length);
    // Saturated 32-bit fields tell the ZIP64 extra which values it carries.
    read_extra_fields(e, h + 46 + name_length, extra_length, e.size == 0xFFFFFFFF, e.compressed_size == 0xFFFFFFFF,
                      e.local_offset == 0xFFFFFFFF);
    dir.entries.push_back(std::move(e));
    at += 46 + name_length + extra_length + comment_length;
  }
  return dir;
}

std::expected<std::unique_ptr<ZipEntryReader>, std::string> open_zip_entry(std::span<const std::uint8_t> bytes,
                                                                           const ZipDirectory& directory,
                                                                           const ZipEntryInfo& entry,
                                                                           std::uint64_t max_dictionary) {
  const std::uint64_t n = bytes.size();
  // Local offsets are relative to the archive, so the shift found for the directory is added.
  const std::uint64_t header = directory.archive_offset + entry.local_offset;
  if (header > n || n - header < 30 || le32(bytes.data() + header) != local_signature)
    return invalid("Invalid local file header");
  // The data starts after the local header's own name and extra lengths, which can differ from the
  // central ones.
  const std::uint64_t data_start = header + 30 + le16(bytes.data() + header + 26) + le16(bytes.data() + header + 28);
  // compressed_size comes from the central directory, and the whole span must lie within the
  // buffer.
  if (data_start > n || entry.compressed_size > n - data_start) return invalid("Invalid local file header");
  // Bit 0 of the flags marks an encrypted entry, which is refused.
  if ((entry.flags & 0x0001) != 0)
    return std::unexpected(std::string("unsupported Zip archive: Password required to decrypt file"));
  const auto data = bytes.subspan(static_cast<std::size_t>(data_start), static_cast<std::size_t>(entry.compressed_size));
  switch (entry.method) {
    case 0: return std::make_unique<StoredReader>(data, entry);
    case 8:
      // max_dictionary serves as the byte allowance for a whole-buffer inflate; if that fails, the
      // stream decoder handles the entry.
      if (auto whole = inflate_whole(data, entry, max_dictionary))
        return std::make_unique<StoredReader>(std::move(*whole), entry);
      return std::make_unique<DeflateReader>(data, entry);
    case 9: return std::make_unique<Deflate64Reader>(data, entry);
    case 12: return std::make_unique<Bzip2Reader>(data, entry);
    case 14: {
      // Version (2 bytes), length of the properties (2 bytes), properties.
      if (data.size() < 4) return invalid("LZMA header is truncated");
      const std::size_t props_length = le16(data.data() + 2);
      if (props_length < 5 || data.size() < 4 + props_length) return invalid("LZMA header is truncated");
      const std::uint8_t* props = data.data() + 4;
      lzma_options_lzma options{};
      // The first property byte packs lc, lp and pb as (pb * 5 + lp) * 9 + lc; 93, for example,
      // gives lc 3, lp 0, pb 2.
      unsigned d = props[0];
      if (d >= 9 * 5 * 5) return invalid("invalid LZMA properties");
      options.lc = d % 9;
      d /= 9;
      options.lp = d % 5;
      options.pb = d / 5;
      // The dictionary size is raised to at least 4096 bytes, then refused if larger than
      // max_dictionary, before any decoder is made.
      options.dict_size = std::max<std::uint32_t>(le32(props + 1), 4096);
      if (options.dict_size > max_dictionary)
        return std::unexpected(
            "unsupported Zip archive: the LZMA dictionary is larger than the archive may unpack to");
      options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
      // Bit 1: the stream ends with an end marker, so its size is not trusted.
      const std::uint64_t size = (entry.flags & 0x0002) != 0 ? UINT64_MAX : entry.size;
      // liblzma takes the 64-bit expected size as two 32-bit halves; UINT64_MAX means unknown.
      options.ext_size_low = static_cast<std::uint32_t>(size);
      options.ext_size_high = static_cast<std::uint32_t>(size >> 32);
      // The reader gets only the compressed stream after the 4-byte header and the properties.
      return std::make_unique<LzmaReader>(data.subspan(4 + props_length), entry, options);
    }
    // Any other method is refused with its number in the message.
    default: return std::unexpected("compression method not supported: " + std::to_string(entry.method));
  }
}

}  // namespace tarnwick::core
