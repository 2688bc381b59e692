/*
 * Reads a Windows program's bytes without loading it. Every read goes through Bytes, which yields
 * nothing for a position outside the data, so a truncated file ends in nullopt at the first read
 * that falls outside. locate_pe_resources follows the header at 0x3C and the section table to find
 * the resource directory in the file. resource then walks its three levels (type, id, language),
 * and read_exe_icon uses it to pick an icon from the first icon group and decode its bitmap.
 * find_version_record scans the raw bytes for the version signature, and characteristics_offset
 * only finds a header word for a caller to change.
 */
#include "core/pe.h"

#include <cstring>

namespace tarnwick::core {
namespace {

// The VS_FIXEDFILEINFO signature and structure version that open a version record.
constexpr std::uint32_t VERSION_SIGNATURE = 0xFEEF04BD;
constexpr std::uint32_t VERSION_STRUCT = 0x00010000;
// Resource type ids for single icon images and for icon groups.
constexpr std::uint32_t RT_ICON = 3;
constexpr std::uint32_t RT_GROUP_ICON = 14;
// The high bit of a directory entry's offset is set when the entry points at another directory
// rather than at a data entry.
constexpr std::uint32_t SUBDIRECTORY = 0x80000000u;

// Little-endian reads bounded by the bytes: none when any byte lies outside.
struct Bytes {
  std::string_view data;

  // Written as n <= size - pos after pos <= size so that a huge pos or n can't wrap around. With
  // 10 bytes, has(10, 0) is true and has(8, 4) is false because 4 > 2.
  bool has(std::uint64_t pos, std::uint64_t n) const { return pos <= data.size() && n <= data.size() - pos; }
  std::optional<std::uint32_t> u32(std::uint64_t pos) const {
    if (!has(pos, 4)) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + pos);
    // Byte 0 is the lowest, so the bytes BD 04 EF FE read as 0xFEEF04BD.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  std::optional<std::uint16_t> u16(std::uint64_t pos) const {
    if (!has(pos, 2)) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + pos);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }
  std::optional<std::uint8_t> u8(std::uint64_t pos) const {
    if (!has(pos, 1)) return std::nullopt;
    return static_cast<std::uint8_t>(data[pos]);
  }
};

// One 8-byte resource directory entry: its name or id, then its offset.
struct DirEntry {
  std::uint32_t name = 0;
  std::uint32_t offset = 0;  // with the subdirectory bit
  bool subdirectory() const { return (offset & SUBDIRECTORY) != 0; }
  std::uint32_t target() const { return offset & ~SUBDIRECTORY; }
};

// The entries of the resource directory at `dir` (relative to the root).
std::optional<std::vector<DirEntry>> entries_of(const Bytes& b, std::uint64_t root, std::uint64_t dir) {
  // The header holds two 16-bit counts, named entries at 12 and id entries at 14. The entries
  // follow the 16-byte header at 8 bytes each, so 2 named and 3 id entries lie between dir+16 and
  // dir+56.
  const auto named = b.u16(root + dir + 12);
  const auto numbered = b.u16(root + dir + 14);
  if (!named || !numbered) return std::nullopt;
  std::vector<DirEntry> out;
  const std::uint32_t count = std::uint32_t{*named} + *numbered;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = root + dir + 16 + std::uint64_t{i} * 8;
    const auto name = b.u32(at);
    const auto offset = b.u32(at + 4);
    // One entry running past the bytes fails the whole directory.
    if (!name || !offset) return std::nullopt;
    out.push_back({*name, *offset});
  }
  return out;
}

// The bytes of the data entry at `entry` (relative to the root).
std::optional<std::string_view> data_of(const Bytes& b, const PeResources& r, std::uint32_t entry) {
  // A data entry holds the resource's address and size. The address minus address_delta is the
  // file position: address 0x5010 with delta 0x4600 gives position 0xA10.
  const auto address = b.u32(r.directory + entry);
  const auto size = b.u32(r.directory + entry + 4);
  if (!address || !size) return std::nullopt;
  const std::int64_t pos = static_cast<std::int64_t>(*address) - r.address_delta;
  // A negative position, or a size running past the end, gives nothing.
  if (pos < 0 || !b.has(static_cast<std::uint64_t>(pos), *size)) return std::nullopt;
  return b.data.substr(static_cast<std::size_t>(pos), *size);
}

// Root → the first subdirectory of `type` → the first subdirectory (or the one
// named `id`) → its first data entry.
std::optional<std::string_view> resource(const Bytes& b, const PeResources& r, std::uint32_t type,
                                         std::optional<std::uint32_t> id) {
  const auto root = entries_of(b, r.directory, 0);
  if (!root) return std::nullopt;
  const DirEntry* of_type = nullptr;
  for (const auto& e : *root) {
    // Only a subdirectory counts for the type; a data entry with the same id at the root is passed
    // over.
    if (e.name == type && e.subdirectory()) {
      of_type = &e;
      break;
    }
  }
  if (!of_type) return std::nullopt;
  const auto names = entries_of(b, r.directory, of_type->target());
  if (!names) return std::nullopt;
  const DirEntry* named = nullptr;
  for (const auto& e : *names) {
    // Without `id` the first subdirectory is taken, which for RT_GROUP_ICON is the first group.
    if (e.subdirectory() && (!id || e.name == *id)) {
      named = &e;
      break;
    }
  }
  if (!named) return std::nullopt;
  const auto languages = entries_of(b, r.directory, named->target());
  if (!languages) return std::nullopt;
  for (const auto& e : *languages) {
    // The first data entry at the language level is used, whatever its language. Its offset has no
    // high bit, so it serves as is.
    if (!e.subdirectory()) return data_of(b, r, e.offset);
  }
  return std::nullopt;
}

std::optional<ClientIcon> decode_icon_bitmap(const Bytes& image) {
  // The bitmap header gives the header size at 0, width at 4, height at 8, bits per pixel at 14
  // and compression at 16.
  const auto header_size = image.u32(0);
  const auto width_raw = image.u32(4);
  const auto height_raw = image.u32(8);
  const auto bits = image.u16(14);
  const auto compression = image.u32(16);
  if (!header_size || !width_raw || !height_raw || !bits || !compression) return std::nullopt;
  const auto width = static_cast<std::int32_t>(*width_raw);
  const auto full_height = static_cast<std::int32_t>(*height_raw);
  // Only uncompressed 32-bit images with a header of at least 40 bytes are decoded. A negative
  // width or height is refused.
  if (*header_size < 40 || width <= 0 || full_height < 0 || *bits != 32 || *compression != 0) return std::nullopt;
  const std::uint64_t w = static_cast<std::uint32_t>(width);
  const std::uint64_t h = static_cast<std::uint32_t>(full_height) / 2;  // colour rows, then the mask
  // The stored height counts the mask rows too, so 64 gives 32 colour rows, and 1 halves to 0 and
  // gives nothing.
  if (h == 0) return std::nullopt;
  // A 32x32 icon has 32*4*32 = 4096 colour bytes starting right after the header.
  const std::uint64_t colour_bytes = w * 4 * h;
  if (!image.has(*header_size, colour_bytes)) return std::nullopt;

  ClientIcon icon;
  icon.width = static_cast<std::uint32_t>(w);
  icon.height = static_cast<std::uint32_t>(h);
  icon.rgba.resize(static_cast<std::size_t>(colour_bytes));
  const auto* src = reinterpret_cast<const unsigned char*>(image.data.data() + *header_size);
  bool any_alpha = false;
  for (std::uint64_t y = 0; y < h; ++y) {
    const unsigned char* row = src + (h - 1 - y) * w * 4;  // stored bottom row first
    std::uint8_t* out = icon.rgba.data() + y * w * 4;
    for (std::uint64_t x = 0; x < w; ++x) {
      // Pixels are stored blue, green, red, alpha; swapping bytes 0 and 2 gives RGBA.
      out[x * 4 + 0] = row[x * 4 + 2];
      out[x * 4 + 1] = row[x * 4 + 1];
      out[x * 4 + 2] = row[x * 4 + 0];
      out[x * 4 + 3] = row[x * 4 + 3];
      any_alpha = any_alpha || row[x * 4 + 3] != 0;
    }
  }
  // When any pixel has non-zero alpha, the alpha channel is kept and the mask is never read.
  if (any_alpha) return icon;

  // No alpha at all: the AND mask after the colour rows says what is transparent.
  const std::uint64_t mask = *header_size + colour_bytes;
  // Each mask row is w bits rounded up to whole 4-byte words. w=32 gives (63/8=7)/4*4 = 4 bytes,
  // and w=48 gives (79/8=9)/4*4 = 8 bytes.
  const std::uint64_t stride = (w + 31) / 8 / 4 * 4;
  for (std::uint64_t y = 0; y < h; ++y) {
    const std::uint64_t row = mask + (h - 1 - y) * stride;
    for (std::uint64_t x = 0; x < w; ++x) {
      const auto byte = image.u8(row + x / 8);
      // A mask cut short gives no icon at all, even though the colour rows were already read.
      if (!byte) return std::nullopt;
      // Bit 7 of each byte is the leftmost pixel, so pixel x=9 is bit 6 of byte 1. A set bit means
      // transparent.
      const bool transparent = (*byte >> (7 - x % 8)) & 1;
      icon.rgba[(y * w + x) * 4 + 3] = transparent ? 0 : 255;
    }
  }
  return icon;
}

}  // namespace

std::optional<Version> find_version_record(std::string_view bytes) {
  const Bytes b{bytes};
  // Fewer than 16 bytes can't hold the signature, the structure version and the two version words.
  if (bytes.size() < 16) return std::nullopt;
  // The signature's first byte, 0xBD, is rare: jump between its occurrences.
  const char* const begin = bytes.data();
  const char* const last = begin + bytes.size() - 16;  // the last position with a whole record
  for (const char* p = begin; p <= last;) {
    // The search runs through `last` inclusive, so 16 bytes follow every match and the
    // dereferences below always have bytes to read.
    p = static_cast<const char*>(std::memchr(p, 0xBD, static_cast<std::size_t>(last - p) + 1));
    if (!p) break;
    const auto pos = static_cast<std::uint64_t>(p - begin);
    if (b.u32(pos) == VERSION_SIGNATURE && b.u32(pos + 4) == VERSION_STRUCT) {
      // ms holds major and minor, and ls the last two parts: ms 0x00010002 with ls 0x00030004
      // gives 1.2.3.4.
      const std::uint32_t ms = *b.u32(pos + 8);
      const std::uint32_t ls = *b.u32(pos + 12);
      return Version{static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms & 0xFFFF),
                     static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls & 0xFFFF)};
    }
    // This 0xBD starts no record, so the search goes on from the next byte.
    ++p;
  }
  return std::nullopt;
}

std::optional<PeResources> locate_pe_resources(std::string_view bytes) {
  const Bytes b{bytes};
  if (bytes.size() < 64) return std::nullopt;
  // The 64-byte DOS header holds the PE header's position at 0x3C.
  const std::uint64_t pe = *b.u32(0x3C);
  if (!b.has(pe, 4) || bytes.substr(static_cast<std::size_t>(pe), 4) != std::string_view("PE\0\0", 4)) {
    return std::nullopt;
  }
  // The COFF header follows the 4-byte signature: the section count is at +6 and the optional
  // header's size at +20. The optional header's magic is at +24.
  const auto sections = b.u16(pe + 6);
  const auto optional_size = b.u16(pe + 20);
  const auto magic = b.u16(pe + 24);
  if (!sections || !optional_size || !magic) return std::nullopt;
  std::optional<std::uint32_t> address;
  // 0x10B is PE32 and 0x20B is PE32+. The resource directory's address sits 112 or 128 bytes into
  // the optional header, which starts at pe+24, giving +136 or +152. Any other magic gives
  // nothing.
  if (*magic == 0x10B) {
    address = b.u32(pe + 136);
  } else if (*magic == 0x20B) {
    address = b.u32(pe + 152);
  }
  if (!address) return std::nullopt;
  // The section table follows the optional header, with 40 bytes per section.
  const std::uint64_t table = pe + 24 + *optional_size;
  for (std::uint32_t i = 0; i < *sections; ++i) {
    const std::uint64_t at = table + std::uint64_t{i} * 40;
    const auto virtual_size = b.u32(at + 8);
    const auto virtual_address = b.u32(at + 12);
    const auto raw_size = b.u32(at + 16);
    const auto raw_pointer = b.u32(at + 20);
    if (!virtual_size || !virtual_address || !raw_size || !raw_pointer) return std::nullopt;
    // A section covers its address up to the larger of its virtual and raw size.
    const std::uint64_t end = std::uint64_t{*virtual_address} + std::max(*virtual_size, *raw_size);
    if (*virtual_address <= *address && *address < end) {
      // For resources at 0x5000 in a section at 0x4000 whose raw data starts at 0x3000, the
      // directory lies at file position 0x4000 and the delta is 0x1000.
      return PeResources{std::uint64_t{*address} - *virtual_address + *raw_pointer,
                         static_cast<std::int64_t>(*virtual_address) - static_cast<std::int64_t>(*raw_pointer)};
    }
  }
  return std::nullopt;
}

std::optional<ClientIcon> read_exe_icon(std::string_view bytes) {
  const auto resources = locate_pe_resources(bytes);
  if (!resources) return std::nullopt;
  const Bytes b{bytes};
  const auto group_bytes = resource(b, *resources, RT_GROUP_ICON, std::nullopt);
  // The count is a word at 4 of the group header; 14-byte entries follow from offset 6.
  if (!group_bytes || group_bytes->size() <= 5) return std::nullopt;
  const Bytes group{*group_bytes};
  const std::uint16_t count = *group.u16(4);
  std::optional<std::uint16_t> chosen;
  std::uint16_t best_bits = 0;
  std::uint32_t best_width = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t at = 6 + std::uint64_t{i} * 14;
    // Entries past the end of the group are skipped rather than failing the read.
    if (!group.has(at, 14)) continue;
    // A width byte of 0 stands for 256.
    const std::uint32_t width = *group.u8(at) == 0 ? 256 : *group.u8(at);
    const std::uint16_t bits = *group.u16(at + 6);
    // The most bits per pixel, then the widest; the later of equals wins.
    if (!chosen || bits > best_bits || (bits == best_bits && width >= best_width)) {
      // The word at 12 of the entry is the id of the RT_ICON resource to fetch. For entries (32
      // bits, 48 wide) then (32 bits, 256 wide), the second is chosen; an (8 bits, 256 wide) entry
      // after (32 bits, 16 wide) is not.
      chosen = *group.u16(at + 12);
      best_bits = bits;
      best_width = width;
    }
  }
  if (!chosen) return std::nullopt;
  const auto image = resource(b, *resources, RT_ICON, *chosen);
  if (!image) return std::nullopt;
  return decode_icon_bitmap(Bytes{*image});
}

std::optional<std::size_t> characteristics_offset(std::string_view bytes) {
  const Bytes b{bytes};
  // Unlike locate_pe_resources, this checks for MZ. has(pe, 24) covers the 4-byte signature and
  // the 20-byte file header.
  if (bytes.size() < 64 || bytes.substr(0, 2) != "MZ") return std::nullopt;
  const std::uint64_t pe = *b.u32(0x3C);
  if (!b.has(pe, 24) || bytes.substr(static_cast<std::size_t>(pe), 4) != std::string_view("PE\0\0", 4)) {
    return std::nullopt;
  }
  // Characteristics is the last word of the file header: 4 bytes of signature plus 18 bytes into
  // the header.
  return static_cast<std::size_t>(pe + 22);
}

}  // namespace tarnwick::core
