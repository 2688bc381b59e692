/*
 * Finds the EXIF orientation of PNG or bare TIFF data and turns it into OrientationOps.
 * read_orientation checks the first eight bytes. A PNG goes to read_png, which walks the chunks to
 * the eXIf chunk, copies it into memory and parses that copy as TIFF from offset 0. Bare TIFF data
 * are parsed where they lie. parse_tiff reads the byte-order mark and then only the first
 * directory, and maps the first orientation value through orientation_ops. Every read seeks first,
 * so the reader's position on entry does not matter.
 */
#include "lumenplate/exif.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace lumenplate {

namespace {

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint16_t orientation_tag = 0x112;
// Larger eXIf chunks are not read: real EXIF blocks are a few kilobytes.
constexpr std::uint32_t max_exif_chunk = 16u << 20;
// The chunk walk ends after this many chunks whatever the file holds.
constexpr std::uint32_t max_chunks = 1u << 20;

// Wraps a message so a failure path can return it directly from a function returning std::expected
// with ExifError.
std::unexpected<ExifError> fail(std::string message) { return std::unexpected(ExifError{std::move(message)}); }

// Reads four bytes as a big-endian number, the order PNG chunk lengths use; bytes 00 00 01 02 give
// 258.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Reads numbers in the byte order the TIFF header names. Offsets inside TIFF data count from the
// header, so `base` is added to every read position.
struct Tiff {
  ByteReader& reader;
  std::uint64_t base;  // offset of the TIFF header in the source
  bool big_endian = false;

  // Bytes 2A 00 give 42 in little-endian (II) order and 10752 in big-endian (MM) order.
  std::uint16_t u16(const std::uint8_t* p) const {
    return big_endian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
  }
  std::uint32_t u32(const std::uint8_t* p) const {
    return big_endian ? be32(p)
                      : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
  // A failed seek or a short read both count as failure, so callers never see a partly filled
  // buffer.
  bool read_at(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    return reader.seek(base + offset) && reader.read_exact(out, n);
  }
};

std::expected<OrientationOps, ExifError> parse_tiff(ByteReader& reader, std::uint64_t base) {
  // big_endian starts false and is set from the mark before any multi-byte value is read.
  Tiff tiff{reader, base};
  std::uint8_t header[8];
  if (!tiff.read_at(0, header, sizeof header)) return fail("the EXIF header is truncated");
  if (header[0] == 'I' && header[1] == 'I') {
    tiff.big_endian = false;
  } else if (header[0] == 'M' && header[1] == 'M') {
    tiff.big_endian = true;
  } else {
    return fail("the EXIF data have no byte-order mark");
  }
  // The magic 42 is read in the header's byte order, so II data must hold 2A 00 and MM data must
  // hold 00 2A.
  if (tiff.u16(header + 2) != 42) return fail("the EXIF data are not TIFF");

  // Only the primary image's directory (IFD0) is read; no offset chain is
  // followed, so no offset can send the reader round in a loop.
  const std::uint32_t ifd = tiff.u32(header + 4);
  std::uint8_t count_bytes[2];
  if (!tiff.read_at(ifd, count_bytes, 2)) return fail("the EXIF directory lies outside the data");
  const std::uint16_t count = tiff.u16(count_bytes);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t entry[12];
    // Each entry is 12 bytes after the 2-byte count: tag, type, value count, then four bytes
    // holding the value or its offset. The arithmetic is done in 64 bits so a large directory
    // offset cannot wrap.
    if (!tiff.read_at(std::uint64_t{ifd} + 2 + std::uint64_t{i} * 12, entry, sizeof entry)) {
      return fail("the EXIF directory is truncated");
    }
    // Entries with other tags are skipped, and the first entry carrying the tag decides the
    // result.
    if (tiff.u16(entry) != orientation_tag) continue;

    const std::uint16_t type = tiff.u16(entry + 2);
    const std::uint32_t values = tiff.u32(entry + 4);
    std::size_t unit = 0;
    switch (type) {
      case 1: unit = 1; break;  // BYTE
      case 3: unit = 2; break;  // SHORT
      case 4: unit = 4; break;  // LONG
      // An unknown type ends the search without an error, so the picture stays as decoded.
      default: return OrientationOps{};
    }
    if (values == 0) return OrientationOps{};
    std::uint8_t first[4];
    // Values that fit in four bytes sit inline in the entry; larger ones lie at the offset stored
    // there. One SHORT (2 bytes) is inline, while three LONGs (12 bytes) are read from the offset.
    // Only the first value is used.
    if (std::uint64_t{values} * unit <= 4) {
      std::memcpy(first, entry + 8, unit);
    } else if (!tiff.read_at(tiff.u32(entry + 8), first, unit)) {
      return fail("the EXIF orientation lies outside the data");
    }
    const std::uint32_t value = unit == 1 ? first[0] : unit == 2 ? tiff.u16(first) : tiff.u32(first);
    // Values above 255 give no operations; of the rest, only 2 to 8 map to operations in
    // orientation_ops.
    return value > 255 ? OrientationOps{} : orientation_ops(value);
  }
  return OrientationOps{};
}

std::expected<OrientationOps, ExifError> read_png(ByteReader& reader) {
  // The walk starts right after the 8-byte signature, which read_orientation has already matched.
  std::uint64_t offset = png_signature.size();
  // max_chunks bounds the walk even when the file is made of many zero-length chunks.
  for (std::uint32_t chunks = 0; chunks < max_chunks; ++chunks) {
    std::uint8_t head[8];
    // Running off the end before an eXIf or IEND chunk is reported as having no EXIF, not as
    // truncation.
    if (!reader.seek(offset) || !reader.read_exact(head, sizeof head)) return fail("the PNG data hold no EXIF block");
    const std::uint32_t length = be32(head);
    // PNG chunk lengths may not exceed 2^31 − 1, so a larger value is treated as damage.
    if (length > 0x7FFFFFFFu) return fail("a PNG chunk is too long");
    const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IEND") return fail("the PNG data hold no EXIF block");
    if (type == "eXIf") {
      if (length > max_exif_chunk) return fail("the EXIF block is too large");
      std::vector<std::uint8_t> block(length);
      // The reader stands just after the chunk head, at the chunk's data, so no seek is needed.
      if (!reader.read_exact(block.data(), block.size())) return fail("the EXIF block is truncated");
      // Parsing the in-memory copy makes TIFF offsets relative to the chunk data, hence base 0.
      MemoryReader inner(block);
      return parse_tiff(inner, 0);
    }
    // Skips 4 length bytes, 4 type bytes, the data and a 4-byte CRC, so a 13-byte chunk moves the
    // offset by 25.
    offset += std::uint64_t{length} + 12;  // length, type, data, CRC
  }
  return fail("the PNG data have too many chunks");
}

}  // namespace

// Values 2 to 8 name the seven non-identity orientations. Values 5 and 7 combine a quarter turn
// with a mirror, and apply_orientation performs the turn first.
OrientationOps orientation_ops(std::uint32_t value) {
  using O = OrientationOps;
  switch (value) {
    case 2: return {O::flip_horizontally};
    case 3: return {O::rotate_180};
    case 4: return {O::flip_vertically};
    case 5: return {static_cast<std::uint8_t>(O::rotate_90 | O::flip_horizontally)};
    case 6: return {O::rotate_90};
    case 7: return {static_cast<std::uint8_t>(O::rotate_90 | O::flip_vertically)};
    case 8: return {O::rotate_270};
    default: return {};
  }
}

std::expected<OrientationOps, ExifError> read_orientation(ByteReader& reader) {
  std::uint8_t head[8];
  // Seeking to 0 first means the reader's current position does not matter.
  if (!reader.seek(0) || !reader.read_exact(head, sizeof head)) return fail("the data are too short for EXIF");
  if (std::memcmp(head, png_signature.data(), png_signature.size()) == 0) return read_png(reader);
  // Byte order and magic are checked together. Any other container falls through to the error
  // below.
  if ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
      (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42)) {
    return parse_tiff(reader, 0);
  }
  return fail("the data are no container with EXIF");
}

}  // namespace lumenplate
