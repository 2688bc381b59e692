// Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
// small archives written by StormLib in every storage the reader takes, and
// DBC tables, models and skins written from the formats' layouts.
// Built and run by `scripts/fuzz --seeds`.
#include <StormLib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Creates missing parent folders so a corpus folder need not exist; an existing file of that name
// is overwritten.
void save(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

Bytes load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes v little-endian, growing b with zeros when the four bytes pass its end: set32(b, 4, 0x20)
// on an empty b gives eight bytes with b[4] == 0x20.
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Each whole word is picked once by (bytes so far / 7 + seed) % 5, and the last is cut at size:
// with seed 1 the text begins "model model texture ", as 0/7 and 6/7 pick word 1 and 12/7 picks
// word 2.
Bytes text(std::size_t size, int seed) {
  static const char* words[] = {"Azeroth ", "model ", "texture ", "\x01\x02 ", "skin "};
  Bytes out;
  while (out.size() < size) {
    for (const char* p = words[(out.size() / 7 + seed) % 5]; *p && out.size() < size; ++p) out.push_back(*p);
  }
  return out;
}

// Any earlier file at path is removed first. A failed create, write or finish closes the archive
// and returns false; otherwise the close's own result is returned, so a failure while the archive
// is written out also counts.
bool archive(const fs::path& path, DWORD version, DWORD sector_size,
             const std::vector<std::tuple<std::string, Bytes, DWORD, DWORD>>& files) {
  fs::remove(path);
  SFILE_CREATE_MPQ create{};
  create.cbSize = sizeof(create);
  create.dwMpqVersion = version;
  create.dwFileFlags1 = MPQ_FILE_DEFAULT_INTERNAL;
  create.dwSectorSize = sector_size;
  create.dwMaxFileCount = 8;
  HANDLE h = nullptr;
  if (!SFileCreateArchive2(path.c_str(), &create, &h)) return false;
  for (const auto& [name, data, flags, compression] : files) {
    HANDLE f = nullptr;
    if (!SFileCreateFile(h, name.c_str(), 0, static_cast<DWORD>(data.size()), 0, flags, &f) ||
        !SFileWriteFile(f, data.data(), static_cast<DWORD>(data.size()), compression) || !SFileFinishFile(f)) {
      SFileCloseArchive(h);
      return false;
    }
  }
  return SFileCloseArchive(h);
}

// One record of fields 32-bit values per text: the 1-based id, and at index column the text's
// offset in a string block that opens with a zero byte. For creature_model_data,
// "Creature\A\A.mdx" (16 characters) sits at 1, the next text at 18, and each record is 112 bytes.
Bytes dbc(std::uint32_t fields, std::uint32_t column, const std::vector<std::string>& texts) {
  Bytes strings{0};
  Bytes records;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Bytes row(4 * fields, 0);
    set32(row, 0, static_cast<std::uint32_t>(i + 1));
    set32(row, 4 * column, static_cast<std::uint32_t>(strings.size()));
    strings.insert(strings.end(), texts[i].begin(), texts[i].end());
    strings.push_back(0);
    records.insert(records.end(), row.begin(), row.end());
  }
  Bytes out{'W', 'D', 'B', 'C'};
  set32(out, 4, static_cast<std::uint32_t>(texts.size()));
  set32(out, 8, fields);
  set32(out, 12, 4 * fields);
  set32(out, 16, static_cast<std::uint32_t>(strings.size()));
  out.insert(out.end(), records.begin(), records.end());
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

// A 304-byte header whose count/offset pairs point at blocks appended behind it: three 64-byte
// sequence records at 304 (pair at 28), then three 16-byte texture records at 496 (pair at 80),
// each pointing at its own zero-ended name; the skin count goes at 68.
Bytes model(std::uint32_t skins, bool with_arrays) {
  Bytes m(304, 0);
  std::memcpy(m.data(), "MD20", 4);
  set32(m, 4, 264);
  set32(m, 68, skins);
  const std::size_t sequences = m.size();
  m.resize(sequences + 3 * 64, 0);
  m[sequences + 0] = 60;
  set32(m, sequences + 64 + 12, 0x40);
  m[sequences + 64 + 62] = 2;
  m[sequences + 128] = 4;
  set32(m, sequences + 128 + 12, 0x20);
  set32(m, 28, 3);
  set32(m, 32, static_cast<std::uint32_t>(sequences));
  const std::size_t textures = m.size();
  m.resize(textures + 3 * 16, 0);
  for (std::uint32_t t = 0; t < 3; ++t) {
    const std::string name = "Creature\\Fuzz\\T" + std::to_string(t) + ".blp";
    const std::size_t at = m.size();
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
    set32(m, textures + 16 * t, t == 2 ? 1 : 0);
    // The stored length counts the closing zero: "Creature\Fuzz\T0.blp" gives 21, so the three
    // names start at 544, 565 and 586.
    set32(m, textures + 16 * t + 8, static_cast<std::uint32_t>(name.size() + 1));
    set32(m, textures + 16 * t + 12, static_cast<std::uint32_t>(at));
  }
  set32(m, 80, 3);
  set32(m, 84, static_cast<std::uint32_t>(textures));
  // Adds two 16-bit lookup entries (pair at 128), one 476-byte particle record (pair at 296) and
  // one 176-byte ribbon record (pair at 288), whose own pair at +20 points at a one-entry 16-bit
  // list.
  if (with_arrays) {
    const std::size_t lookups = m.size();
    m.insert(m.end(), {0, 0, 1, 0});
    set32(m, 128, 2);
    set32(m, 132, static_cast<std::uint32_t>(lookups));
    const std::size_t particle = m.size();
    m.resize(particle + 476, 0);
    m[particle + 22] = 1;
    set32(m, 296, 1);
    set32(m, 300, static_cast<std::uint32_t>(particle));
    const std::size_t ribbon = m.size();
    m.resize(ribbon + 176, 0);
    const std::size_t list = m.size();
    m.insert(m.end(), {0, 0});
    set32(m, ribbon + 20, 1);
    set32(m, ribbon + 24, static_cast<std::uint32_t>(list));
    set32(m, 288, 1);
    set32(m, 292, static_cast<std::uint32_t>(ribbon));
  }
  return m;
}

// A 48-byte header with the batch count at 36 and the record offset at 40, then one 24-byte record
// per batch with bytes +14 and +16 set per batch; skin(2) is 96 bytes.
Bytes skin(std::uint32_t batches) {
  Bytes s(48 + 24 * batches, 0);
  std::memcpy(s.data(), "SKIN", 4);
  set32(s, 36, batches);
  set32(s, 40, 48);
  for (std::uint32_t b = 0; b < batches; ++b) {
    s[48 + 24 * b + 14] = static_cast<std::uint8_t>(b + 1);
    s[48 + 24 * b + 16] = static_cast<std::uint8_t>(b);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? argv[1] : "fuzz/corpus";
  // One scratch path serves every kind; archive() removes it before each build.
  const fs::path scratch = fs::temp_directory_path() / "tarnwick-fuzz-seed.mpq";
  struct Kind {
    const char* name;
    DWORD version, sector_size, flags, compression;
  };
  const Kind kinds[] = {
      {"stored", 0, 512, 0, 0},
      {"zlib", 0, 512, MPQ_FILE_COMPRESS, MPQ_COMPRESSION_ZLIB},
      {"bzip2-v1", 1, 512, MPQ_FILE_COMPRESS, MPQ_COMPRESSION_BZIP2},
      {"encrypted-fixkey", 0, 512, MPQ_FILE_COMPRESS | MPQ_FILE_ENCRYPTED | MPQ_FILE_FIX_KEY, MPQ_COMPRESSION_ZLIB},
      {"single-unit", 1, 4096, MPQ_FILE_SINGLE_UNIT | MPQ_FILE_COMPRESS | MPQ_FILE_ENCRYPTED, MPQ_COMPRESSION_ZLIB},
      {"sector-crc", 0, 512, MPQ_FILE_COMPRESS | MPQ_FILE_SECTOR_CRC, MPQ_COMPRESSION_BZIP2},
  };
  int failures = 0;
  for (const auto& k : kinds) {
    // At 512-byte sectors the 1500-byte a.txt spans three sectors and the 700-byte b.bin spans
    // two. A kind that fails is counted and skipped, so the rest still get seeds and the exit
    // status becomes 1.
    if (!archive(scratch, k.version, k.sector_size, {{"a.txt", text(1500, 1), k.flags, k.compression},
                                                     {"Data\\b.bin", text(700, 2), k.flags, k.compression}})) {
      ++failures;
      continue;
    }
    save(root / "mpq_archive" / (std::string(k.name) + ".mpq"), load(scratch));
  }
  fs::remove(scratch);
  save(root / "dbc" / "creature_model_data.dbc", dbc(28, 2, {"Creature\\A\\A.mdx", "Creature\\B\\B.m2"}));
  save(root / "dbc" / "game_object_display_info.dbc", dbc(19, 1, {"World\\Door.mdx"}));
  save(root / "dbc" / "spell_visual_effect_name.dbc", dbc(7, 2, {"Spells\\Fire.m2", ""}));
  save(root / "m2" / "no-skins.m2", model(0, false));
  save(root / "m2" / "with-arrays.m2", model(1, true));
  save(root / "skin" / "two-batches.skin", skin(2));
  save(root / "skin" / "one-batch.skin", skin(1));
  return failures == 0 ? 0 : 1;
}
