/*
 * Parses big-endian sfnt structures straight from a byte span. face_count and table_offset read
 * the single-font or collection header, find_table scans one face's table directory, and describe
 * and weight_axis read the tables it returns. Each read is preceded by a bounds check, and a
 * failed check yields nothing, zero or fewer results.
 */
#include "quillery/font/sfnt.h"

#include "quillery/text_position.h"

#include <algorithm>
#include <string>

namespace quillery::sfnt {
namespace {

constexpr std::uint32_t kTrueType = 0x00010000;
constexpr std::uint32_t kTrue = tag("true");
constexpr std::uint32_t kOtto = tag("OTTO");
constexpr std::uint32_t kCollection = tag("ttcf");

// Checks offset first, then compares len against size - offset, so the sum is never formed and
// can't overflow; size 10, offset 8, len 4 fails because 4 > 2.
bool in_bounds(Bytes b, std::size_t offset, std::size_t len) { return offset <= b.size() && len <= b.size() - offset; }

std::uint16_t u16(Bytes b, std::size_t o) { return static_cast<std::uint16_t>((b[o] << 8) | b[o + 1]); }
std::uint32_t u32(Bytes b, std::size_t o) {
  return (std::uint32_t{b[o]} << 24) | (std::uint32_t{b[o + 1]} << 16) | (std::uint32_t{b[o + 2]} << 8) | b[o + 3];
}
std::int32_t i32(Bytes b, std::size_t o) { return static_cast<std::int32_t>(u32(b, o)); }

bool is_single_font(std::uint32_t magic) { return magic == kTrueType || magic == kTrue || magic == kOtto; }

std::string utf16be(Bytes s) {
  std::string out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    char32_t c = u16(s, i);
    // A high surrogate followed by a low one forms one code point and skips the low half: D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate with no low one after
    // it, or a lone low surrogate, becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < s.size()) {
      const char32_t lo = u16(s, i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

constexpr char16_t kMacRoman[128] = {
    0xC4,   0xC5,   0xC7,   0xC9,   0xD1,   0xD6,   0xDC,   0xE1,   0xE0,   0xE2,   0xE4,   0xE3,   0xE5,
    0xE7,   0xE9,   0xE8,   0xEA,   0xEB,   0xED,   0xEC,   0xEE,   0xEF,   0xF1,   0xF3,   0xF2,   0xF4,
    0xF6,   0xF5,   0xFA,   0xF9,   0xFB,   0xFC,   0x2020, 0xB0,   0xA2,   0xA3,   0xA7,   0x2022, 0xB6,
    0xDF,   0xAE,   0xA9,   0x2122, 0xB4,   0xA8,   0x2260, 0xC6,   0xD8,   0x221E, 0xB1,   0x2264, 0x2265,
    0xA5,   0xB5,   0x2202, 0x2211, 0x220F, 0x3C0,  0x222B, 0xAA,   0xBA,   0x3A9,  0xE6,   0xF8,   0xBF,
    0xA1,   0xAC,   0x221A, 0x192,  0x2248, 0x2206, 0xAB,   0xBB,   0x2026, 0xA0,   0xC0,   0xC3,   0xD5,
    0x152,  0x153,  0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7,   0x25CA, 0xFF,   0x178,  0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0xB7,   0x201A, 0x201E, 0x2030, 0xC2,   0xCA,   0xC1,
    0xCB,   0xC8,   0xCD,   0xCE,   0xCF,   0xCC,   0xD3,   0xD4,   0xF8FF, 0xD2,   0xDA,   0xDB,   0xD9,
    0x131,  0x2C6,  0x2DC,  0xAF,   0x2D8,  0x2D9,  0x2DA,  0xB8,   0x2DD,  0x2DB,  0x2C7};

std::string mac_roman(Bytes s) {
  std::string out;
  for (std::uint8_t b : s) append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{kMacRoman[b - 0x80]});
  return out;
}

struct NameRecord {
  std::uint16_t platform;
  std::uint16_t language;
  std::uint16_t name_id;
  std::string text;
};

// Decodable name records of the wanted IDs: Unicode and Windows (UTF-16)
// records, and Macintosh Roman English records.
std::vector<NameRecord> read_names(Bytes name) {
  std::vector<NameRecord> out;
  // The header holds the record count at 2 and the string storage offset at 4; 12-byte records
  // start at 6.
  if (!in_bounds(name, 0, 6)) return out;
  const std::uint16_t count = u16(name, 2);
  const std::size_t strings = u16(name, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t r = 6 + i * 12;
    if (!in_bounds(name, r, 12)) break;
    const std::uint16_t platform = u16(name, r);
    const std::uint16_t encoding = u16(name, r + 2);
    const std::uint16_t language = u16(name, r + 4);
    const std::uint16_t id = u16(name, r + 6);
    if (id != 1 && id != 6 && id != 16) continue;
    const std::size_t len = u16(name, r + 8);
    // String offsets count from the storage area; a string running past the table is skipped, not
    // truncated.
    const std::size_t off = strings + u16(name, r + 10);
    if (!in_bounds(name, off, len)) continue;
    const Bytes text = name.subspan(off, len);
    // Unicode-platform records get kDefaultNameLanguage in place of their language field; Windows
    // records keep theirs.
    if (platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10))) {
      out.push_back({platform, platform == 3 ? language : kDefaultNameLanguage, id, utf16be(text)});
    } else if (platform == 1 && encoding == 0 && language == 0) {
      out.push_back({platform, kDefaultNameLanguage, id, mac_roman(text)});
    }
  }
  return out;
}

// Names of one ID: Unicode and Windows records, Macintosh ones only when
// there are none of those; English (United States) first, duplicates gone.
std::vector<FamilyName> names_of(const std::vector<NameRecord>& records, std::uint16_t id) {
  std::vector<FamilyName> out;
  // Each pass appends one platform group and one language group in record order, skipping empty
  // text and any text already present in any language.
  auto collect = [&](bool mac, bool english) {
    for (const auto& r : records) {
      if (r.name_id != id || (r.platform == 1) != mac || (r.language == kDefaultNameLanguage) != english) continue;
      if (r.text.empty()) continue;
      if (std::none_of(out.begin(), out.end(), [&](const FamilyName& f) { return f.name == r.text; }))
        out.push_back({r.text, r.language});
    }
  };
  // The pass order makes the ranking. Mac records are kept only with the default language, so Mac
  // Roman names appear only when no Unicode or Windows name of this ID exists.
  collect(false, true);
  collect(false, false);
  if (out.empty()) collect(true, true);
  return out;
}

}  // namespace

std::uint32_t face_count(Bytes file) {
  if (file.size() < 4) return 0;
  const std::uint32_t magic = u32(file, 0);
  if (is_single_font(magic)) return 1;
  // A damaged count can't name more faces than the header has offsets for.
  if (magic == kCollection && file.size() >= 12)
    return static_cast<std::uint32_t>(std::min<std::size_t>(u32(file, 8), (file.size() - 12) / 4));
  return 0;
}

std::optional<std::uint32_t> table_offset(Bytes file, std::uint32_t index) {
  if (file.size() < 4) return std::nullopt;
  const std::uint32_t magic = u32(file, 0);
  if (is_single_font(magic)) {
    if (index != 0) return std::nullopt;
    return 0;
  }
  if (magic != kCollection || file.size() < 12) return std::nullopt;
  // The index is checked against the header's count as written; the slot it selects is
  // bounds-checked next.
  if (index >= u32(file, 8)) return std::nullopt;
  const std::size_t at = 12 + std::size_t{4} * index;
  if (!in_bounds(file, at, 4)) return std::nullopt;
  const std::uint32_t offset = u32(file, at);
  // The directory must begin with a single-font magic, so a nested collection or stray bytes give
  // nothing.
  if (!in_bounds(file, offset, 4) || !is_single_font(u32(file, offset))) return std::nullopt;
  return offset;
}

std::optional<Bytes> find_table(Bytes file, std::uint32_t index, std::uint32_t wanted) {
  const auto dir = table_offset(file, index);
  if (!dir || !in_bounds(file, *dir, 12)) return std::nullopt;
  const std::uint16_t count = u16(file, *dir + 4);
  // Records are 16 bytes from dir+12 (tag, checksum, offset, length), and offsets count from the
  // start of the file. The first record with the tag wins. A record or table running past the end
  // stops the search with nothing, without trying later records.
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t r = *dir + 12 + i * 16;
    if (!in_bounds(file, r, 16)) return std::nullopt;
    if (u32(file, r) != wanted) continue;
    const std::size_t off = u32(file, r + 8);
    const std::size_t len = u32(file, r + 12);
    if (!in_bounds(file, off, len)) return std::nullopt;
    return file.subspan(off, len);
  }
  return std::nullopt;
}

std::optional<FaceDescription> describe(Bytes file, std::uint32_t index) {
  const auto dir = table_offset(file, index);
  // Only a missing directory gives nothing; missing name, head, OS/2 or post tables leave
  // FaceDescription's defaults.
  if (!dir || !in_bounds(file, *dir, 12)) return std::nullopt;
  FaceDescription d;

  if (const auto name = find_table(file, index, tag("name"))) {
    const auto records = read_names(*name);
    d.families = names_of(records, 16);
    for (auto& f : names_of(records, 1)) {
      if (std::none_of(d.families.begin(), d.families.end(), [&](const FamilyName& g) { return g.name == f.name; }))
        d.families.push_back(std::move(f));
    }
    if (auto ps = names_of(records, 6); !ps.empty()) d.post_script_name = std::move(ps.front().name);
  }

  bool italic = false, oblique = false, bold = false;
  const auto head = find_table(file, index, tag("head"));
  // The bold bit of head's macStyle decides the weight only when OS/2 is absent, and OS/2
  // overwrites its italic bit.
  if (head && head->size() >= 46) {
    const std::uint16_t mac_style = u16(*head, 44);
    bold = (mac_style & 0x1) != 0;
    italic = (mac_style & 0x2) != 0;
  }
  // The OS/2 fields are version at 0, weight class at 4, width class at 6 and fsSelection at 62; a
  // width stretch_from_number rejects becomes Normal.
  if (const auto os2 = find_table(file, index, tag("OS/2")); os2 && os2->size() >= 64) {
    const std::uint16_t version = u16(*os2, 0);
    const std::uint16_t weight = u16(*os2, 4);
    const std::uint16_t width = u16(*os2, 6);
    const std::uint16_t selection = u16(*os2, 62);
    d.weight = Weight{weight};
    d.stretch = stretch_from_number(width).value_or(Stretch::Normal);
    italic = (selection & 0x1) != 0;
    // When both bits are set, the face counts as Italic.
    oblique = version >= 4 && (selection & 0x200) != 0;
  } else {
    d.weight = bold ? Weight::BOLD : Weight::NORMAL;
  }
  d.style = italic ? Style::Italic : oblique ? Style::Oblique : Style::Normal;

  if (const auto post = find_table(file, index, tag("post")); post && post->size() >= 16) {
    // The 32-bit field at offset 12 of post; any nonzero value means monospaced.
    d.monospaced = u32(*post, 12) != 0;
  }
  return d;
}

std::optional<std::pair<float, float>> weight_axis(Bytes file, std::uint32_t index) {
  const auto fvar = find_table(file, index, tag("fvar"));
  if (!fvar || fvar->size() < 16) return std::nullopt;
  // The fvar header gives the axes offset at 4, the axis count at 8 and the record size at 10; a
  // record needs 20 bytes for tag, min, default and max.
  const std::size_t axes = u16(*fvar, 4);
  const std::size_t count = u16(*fvar, 8);
  const std::size_t size = u16(*fvar, 10);
  if (size < 20) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t a = axes + i * size;
    if (!in_bounds(*fvar, a, 20)) return std::nullopt;
    if (u32(*fvar, a) != tag("wght")) continue;
    // The values are 16.16 fixed-point: 0x01900000 / 65536 = 400. The default at a+8 is not read.
    const float min = static_cast<float>(i32(*fvar, a + 4)) / 65536.0F;
    const float max = static_cast<float>(i32(*fvar, a + 12)) / 65536.0F;
    return std::pair{min, max};
  }
  return std::nullopt;
}

}  // namespace quillery::sfnt
