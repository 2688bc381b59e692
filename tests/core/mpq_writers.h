/*
 * Builds little-endian byte images of tables, models and skins for tests to place into archives.
 * DbcWriter collects rows and texts, and bytes() lays out the header, then the rows, then the
 * string block. ModelWriter::bytes starts from a zeroed 304-byte header and appends each array at
 * the current end, writing its count and offset into a fixed header pair. set32 and set16 grow the
 * buffer when they write past its end, so tests can also use them to patch counts or offsets in a
 * finished image.
 */
#pragma once
// Writers of the game's tables (DBC), models (M2) and skins from the formats'
// layouts, for tests and benchmarks that put them into archives.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::mpq_test {

using Bytes = std::vector<std::uint8_t>;

// Appends the four bytes low byte first, so the buffer only ever grows.
inline void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A table writer: rows of u32 fields, texts placed in the string block.
struct DbcWriter {
  // The field count fixes both the length of each row made by text_row and the record size written
  // by bytes().
  explicit DbcWriter(std::uint32_t field_count) : fields(field_count) {}
  std::uint32_t fields;
  std::vector<std::vector<std::uint32_t>> rows;
  // The block starts with one zero byte, so offset 0 reads as an empty text.
  Bytes strings{0};

  // Returns the offset where `s` begins in the block. Duplicates are not shared: each call appends
  // another copy with its own closing zero.
  std::uint32_t text(std::string_view s) {
    const auto at = static_cast<std::uint32_t>(strings.size());
    strings.insert(strings.end(), s.begin(), s.end());
    strings.push_back(0);
    return at;
  }
  // A row whose `column` holds `name` and whose other fields are zero.
  void text_row(std::uint32_t id, std::uint32_t column, std::string_view name) {
    // Field 0 holds the id, and `column` must be below `fields`. An empty name stays at offset 0
    // instead of adding a bare zero to the block.
    std::vector<std::uint32_t> row(fields, 0);
    row[0] = id;
    row[column] = name.empty() ? 0 : text(name);
    rows.push_back(row);
  }
  // The header holds the magic, row count, field count, row size (fields * 4) and string block
  // size, followed by every row's fields in order and then the block.
  Bytes bytes() const {
    Bytes out{'W', 'D', 'B', 'C'};
    put32(out, static_cast<std::uint32_t>(rows.size()));
    put32(out, fields);
    put32(out, fields * 4);
    put32(out, static_cast<std::uint32_t>(strings.size()));
    for (const auto& row : rows) {
      for (auto v : row) put32(out, v);
    }
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
  }
};

// Pads with zero bytes up to at + 4 first. For example, set32 on a 40-byte buffer at offset 36
// only overwrites, but at offset 300 it grows the buffer to 304 bytes.
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void set16(Bytes& b, std::size_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// bytes() writes the four fields into a 64-byte record at offsets 0, 2, 12 and 62.
struct SequenceSpec {
  std::uint16_t id, variation;
  std::uint32_t flags;
  std::uint16_t next_alias;
};
struct TextureSpec {
  std::uint32_t type;
  std::string name;  // written with its closing zero
};

// A model writer: a 304-byte header, then the arrays one after another.
struct ModelWriter {
  // The defaults give an MD20 version-264 model with no skins and empty arrays, which read_model
  // accepts in the tests.
  std::string magic = "MD20";
  std::uint32_t version = 264;
  std::uint32_t skins = 0;
  std::vector<SequenceSpec> sequences;
  std::vector<TextureSpec> textures;
  std::vector<std::uint16_t> lookups;
  std::vector<std::uint16_t> particles;  // each emitter's texture index
  std::vector<std::vector<std::uint16_t>> ribbons;

  Bytes bytes() const {
    Bytes b(304, 0);
    std::memcpy(b.data(), magic.data(), 4);
    set32(b, 4, version);
    set32(b, 68, skins);
    // Writes `count` and the current end into the header pair at pair_at and pair_at + 4. It then
    // reserves count * size zeroed bytes there and returns their start. An empty array still
    // records its offset.
    auto array = [&](std::size_t pair_at, std::size_t count, std::size_t size) {
      const std::size_t at = b.size();
      set32(b, pair_at, static_cast<std::uint32_t>(count));
      set32(b, pair_at + 4, static_cast<std::uint32_t>(at));
      b.resize(at + count * size, 0);
      return at;
    };
    std::size_t at = array(28, sequences.size(), 64);
    for (const auto& s : sequences) {
      set16(b, at, s.id);
      set16(b, at + 2, s.variation);
      set32(b, at + 12, s.flags);
      set16(b, at + 62, s.next_alias);
      at += 64;
    }
    // Texture records sit right after the sequence records, with each name appended after all
    // records. With 10 sequences and 1 texture, the records span 304 to 943, the texture record
    // spans 944 to 959, and its name starts at 960.
    at = array(80, textures.size(), 16);
    for (const auto& t : textures) {
      const std::size_t name_at = b.size();
      b.insert(b.end(), t.name.begin(), t.name.end());
      b.push_back(0);
      set32(b, at, t.type);
      // The stored length counts the closing zero, and the offset field follows it at +12.
      set32(b, at + 8, static_cast<std::uint32_t>(t.name.size() + 1));
      set32(b, at + 12, static_cast<std::uint32_t>(name_at));
      at += 16;
    }
    at = array(128, lookups.size(), 2);
    for (auto l : lookups) set16(b, at, l), at += 2;
    // Each emitter record is 476 bytes with only its texture index set, at +22.
    at = array(296, particles.size(), 476);
    for (auto p : particles) set16(b, at + 22, p), at += 476;
    at = array(288, ribbons.size(), 176);
    // Each ribbon's texture list is appended after all ribbon records. Its count goes at +20 and
    // its offset at +24 of the record, so the last ribbon's record starts 176 bytes before its
    // list.
    for (const auto& r : ribbons) {
      const std::size_t list_at = b.size();
      // Writing at b.size() makes set16 append.
      for (auto t : r) set16(b, b.size(), t);
      set32(b, at + 20, static_cast<std::uint32_t>(r.size()));
      set32(b, at + 24, static_cast<std::uint32_t>(list_at));
      at += 176;
    }
    return b;
  }
};

// A skin: header with its batches (texture count, first lookup).
inline Bytes skin_bytes(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& batches, const char* magic = "SKIN") {
  // The header is 48 bytes, with the batch count at 36 and the batch offset, always 48, at 40.
  // Each 24-byte batch holds `first` as its texture count at +14 and `second` as its first lookup
  // at +16.
  Bytes b(48, 0);
  std::memcpy(b.data(), magic, 4);
  set32(b, 36, static_cast<std::uint32_t>(batches.size()));
  set32(b, 40, 48);
  b.resize(48 + 24 * batches.size(), 0);
  for (std::size_t i = 0; i < batches.size(); ++i) {
    set16(b, 48 + 24 * i + 14, batches[i].first);
    set16(b, 48 + 24 * i + 16, batches[i].second);
  }
  return b;
}

}  // namespace tarnwick::mpq_test
