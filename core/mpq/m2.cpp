/*
 * Finds the files a model needs by reading only its header and the arrays it points to, each
 * through read_file_range with the length capped before reading. read_model checks the magic and
 * version. It then adds every skin name, and the animation file of each sequence not kept inside
 * the model, following alias chains. Last it adds the names of the textures in use. Which textures
 * count as used comes from read_texture_usage, which walks the listed skins' batches, the particle
 * emitters and the ribbons; when it can't tell, every texture counts. All names become prints in a
 * set, so repeats collapse.
 */
#include "core/mpq/m2.h"

#include <cstring>
#include <fmt/format.h>

#include "core/mpq/file.h"

namespace tarnwick::core::mpq {
namespace {

// The only version read_model accepts; any other comes back as ModelUnloadable with "version N".
constexpr std::uint32_t MODEL_VERSION = 264;
// Upper bounds on the counts a file claims, checked before the matching read, so a damaged count
// is rejected instead of asking for a huge range.
constexpr std::uint32_t MAX_SKINS = 256;
constexpr std::uint32_t MAX_SEQUENCES = 65536;
constexpr std::uint32_t MAX_TEXTURES = 4096;
constexpr std::uint32_t MAX_LOOKUPS = 65536;
constexpr std::uint32_t MAX_BATCHES = 65536;
constexpr std::uint32_t MAX_EMITTERS = 4096;
constexpr std::uint32_t MAX_RIBBON_TEXTURES = 4096;
constexpr std::uint32_t MAX_ALIAS_STEPS = 64;

// The header bytes read_model reads; the last fields it uses, the texture count and offset at 80
// and 84, end at 88.
constexpr std::uint64_t HEADER_READ = 88;
// read_texture_usage reads this region once: 176 bytes from offset 128, holding the (count,
// offset) pairs at 128, 288 and 296 that read_m2_array takes from it.
constexpr std::uint64_t REGION_START = 128;
constexpr std::uint64_t REGION_LENGTH = 176;
// Record sizes in bytes; element i of an array begins at the array's offset plus i times its size.
constexpr std::uint64_t SEQUENCE_SIZE = 64;
constexpr std::uint64_t TEXTURE_SIZE = 16;
constexpr std::uint64_t BATCH_SIZE = 24;
constexpr std::uint64_t PARTICLE_SIZE = 476;
constexpr std::uint64_t RIBBON_SIZE = 176;
// A skin header must be at least this long, since its batch count and offset sit at 36 and 40.
constexpr std::uint64_t SKIN_HEADER = 44;

// Little-endian reads; the caller must make sure 4 (or 2) bytes are there.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Drops the last three characters, so Foo.m2 gives Foo; a name shorter than three gives an empty
// base.
std::string_view base_of(std::string_view model) { return model.substr(0, model.size() >= 3 ? model.size() - 3 : 0); }

std::string cut_short_header() { return "its header is cut short"; }

// The shared message for an array that is over its limit or runs past the file, such as "claims 5
// ribbons that don't fit in it".
std::string no_fit(std::uint64_t count, std::string_view word) {
  return fmt::format("claims {} {} that don't fit in it", count, word);
}

// An array whose (count, offset) pair lies at `pair_at` in the model, read
// through the header region (the 176 bytes from offset 128).
std::expected<std::vector<std::uint8_t>, std::string> read_m2_array(std::span<const std::uint8_t> region,
                                                                    const ArchiveAccess& archive, std::string_view model,
                                                                    std::uint64_t pair_at,
                                                                    std::uint64_t element_size, std::uint32_t limit,
                                                                    std::string_view word) {
  // pair_at is an absolute model offset, so it must be at least 128 to land in the region.
  // Example: 296 gives 168, and 168 + 8 = 176 just fits; a region cut short by a small file fails
  // here.
  const std::uint64_t at = pair_at - REGION_START;
  if (at + 8 > region.size()) return std::unexpected(cut_short_header());
  const std::uint32_t count = le32(region.data() + at);
  const std::uint32_t offset = le32(region.data() + at + 4);
  const std::uint64_t length = std::uint64_t{count} * element_size;
  // Both terms are 64-bit and the array must end below 2^32. Example: 10 lookups of 2 bytes at
  // offset 400 ask for bytes 400 to 420.
  if (count > limit || length + offset >= (std::uint64_t{1} << 32)) return std::unexpected(no_fit(count, word));
  auto bytes = read_file_range(archive, model, offset, length);
  if (!bytes) return bytes;
  // read_file_range returns fewer bytes when the file ends earlier, so a short result means the
  // array runs past the end.
  if (bytes->size() < length) return std::unexpected(no_fit(count, word));
  return bytes;
}

// The fields of a 64-byte sequence record that read_model uses. id and variation name its
// animation file. flags decide whether it has a file and whether it stands for another record.
// next_alias is that other record's index.
struct Sequence {
  std::uint16_t id, variation;
  std::uint32_t flags;
  std::uint16_t next_alias;
};

Sequence sequence_at(const std::uint8_t* p) {
  // Offsets within the record: 0, 2, 12 and 62.
  return Sequence{le16(p), le16(p + 2), le32(p + 12), le16(p + 62)};
}

}  // namespace

std::string skin_name(std::string_view model, std::uint32_t k) {
  return fmt::format("{}{:02}.skin", base_of(model), k);
}

std::string animation_name(std::string_view model, std::uint32_t id, std::uint32_t variation) {
  return fmt::format("{}{:04}-{:02}.anim", base_of(model), id, variation);
}

void add_problem(Problems& problems, std::string_view file, std::string_view message) {
  problems.push_back(fmt::format("{}: {}", file, message));
}

std::expected<std::vector<std::uint8_t>, std::string> read_file_range(const ArchiveAccess& archive, std::string_view name,
                                                                      std::uint64_t start, std::uint64_t length) {
  // Caps the end at WHOLE_FILE; comparing length with WHOLE_FILE - start avoids a sum that could
  // wrap.
  const std::uint64_t end = length > WHOLE_FILE - start ? WHOLE_FILE : start + length;
  auto read = archive.read_file(name, start, end);
  // The read fails in two ways: an error, or an empty optional for a missing file, which is
  // reported with NOT_FOUND_TEXT.
  if (!read) return std::unexpected(fmt::format("can't be read: {}", core_error_display(read.error())));
  if (!read->has_value()) return std::unexpected(fmt::format("can't be read: {}", NOT_FOUND_TEXT));
  return std::move(**read);
}

std::expected<void, std::string> check_m2_array(std::uint64_t model_size, std::uint32_t count, std::uint32_t offset,
                                                std::uint64_t element_size, std::uint32_t limit,
                                                std::string_view word) {
  // Checks against the model size known up front instead of reading. Example: size 1000, 10
  // sequences of 64 at offset 400 end at 1040 and fail.
  if (count > limit || std::uint64_t{offset} + std::uint64_t{count} * element_size > model_size) {
    return std::unexpected(no_fit(count, word));
  }
  return {};
}

TextureUsage read_texture_usage(const ArchiveAccess& archive, const EntryIndex& index, std::string_view name,
                                std::uint32_t skin_count) {
  std::vector<std::string> skins;
  // Only skins the index lists and doesn't mark deleted are read. A model with none of its skins
  // present gives NoUsage, and read_model then keeps every texture.
  for (std::uint32_t k = 0; k < skin_count; ++k) {
    std::string skin = skin_name(name, k);
    const auto listed = find_by_name(index, archive.archive(), skin);
    if (listed && !listed->deleted) skins.push_back(std::move(skin));
  }
  if (skins.empty()) return NoUsage{};

  auto region = read_file_range(archive, name, REGION_START, REGION_LENGTH);
  if (!region) return std::move(region.error());
  // The texture lookup table: 16-bit texture indices that batches refer to by position;
  // lookup_count is the number of whole entries read.
  auto lookups = read_m2_array(*region, archive, name, 128, 2, MAX_LOOKUPS, "texture lookups");
  if (!lookups) return std::move(lookups.error());
  const std::size_t lookup_count = lookups->size() / 2;

  std::set<std::uint16_t> used;
  for (const auto& skin : skins) {
    auto header = read_file_range(archive, skin, 0, SKIN_HEADER);
    if (!header) return std::move(header.error());
    // A wrong magic and a header shorter than 44 bytes get different messages; either ends the
    // usage read.
    if (header->size() < 4 || std::memcmp(header->data(), "SKIN", 4) != 0) return fmt::format("{} isn't a skin", skin);
    if (header->size() < SKIN_HEADER) return std::string("a skin's header is cut short");
    const std::uint32_t batch_count = le32(header->data() + 36);
    const std::uint32_t batch_offset = le32(header->data() + 40);
    if (batch_count > MAX_BATCHES) return fmt::format("{} claims {} batches", skin, batch_count);
    const std::uint64_t length = std::uint64_t{batch_count} * BATCH_SIZE;
    auto batches = read_file_range(archive, skin, batch_offset, length);
    if (!batches) return std::move(batches.error());
    if (batches->size() < length) return fmt::format("{} claims {} batches that don't fit in it", skin, batch_count);
    for (std::uint32_t b = 0; b < batch_count; ++b) {
      const std::uint8_t* batch = batches->data() + b * BATCH_SIZE;
      // Each batch names a run of lookups, with count at byte 14 and first at 16. Example: first
      // 3, count 2 adds the indices in lookups 3 and 4. Lookups past the table are skipped rather
      // than failing. first + count is 32-bit, so it doesn't wrap at 65535.
      const std::uint32_t count = le16(batch + 14);
      const std::uint32_t first = le16(batch + 16);
      for (std::uint32_t l = first; l < first + count; ++l) {
        if (l < lookup_count) used.insert(le16(lookups->data() + 2 * l));
      }
    }
  }

  // A particle emitter holds its texture index directly at byte 22, not through the lookup table;
  // the loop stops before a partial record.
  auto particles = read_m2_array(*region, archive, name, 296, PARTICLE_SIZE, MAX_EMITTERS, "particle emitters");
  if (!particles) return std::move(particles.error());
  for (std::size_t at = 0; at + PARTICLE_SIZE <= particles->size(); at += PARTICLE_SIZE) {
    used.insert(le16(particles->data() + at + 22));
  }

  auto ribbons = read_m2_array(*region, archive, name, 288, RIBBON_SIZE, MAX_EMITTERS, "ribbons");
  if (!ribbons) return std::move(ribbons.error());
  for (std::size_t at = 0; at + RIBBON_SIZE <= ribbons->size(); at += RIBBON_SIZE) {
    // Each ribbon has its own array of 16-bit texture indices, with count at byte 20 and offset at
    // 24, read from the model itself.
    const std::uint32_t count = le32(ribbons->data() + at + 20);
    const std::uint32_t offset = le32(ribbons->data() + at + 24);
    if (count > MAX_RIBBON_TEXTURES) return fmt::format("claims {} ribbon textures", count);
    auto textures = read_file_range(archive, name, offset, std::uint64_t{count} * 2);
    if (!textures) return std::move(textures.error());
    if (textures->size() < std::uint64_t{count} * 2) {
      return fmt::format("claims {} ribbon textures that don't fit in it", count);
    }
    for (std::uint32_t i = 0; i < count; ++i) used.insert(le16(textures->data() + 2 * i));
  }
  // Indices into the model's texture array; read_model skips textures not in it.
  return used;
}

ModelOutcome read_model(const ArchiveAccess& archive, const EntryIndex& index, std::string_view name, std::uint32_t size,
                        Problems& problems) {
  auto header = read_file_range(archive, name, 0, HEADER_READ);
  if (!header) return ModelProblem{std::move(header.error())};
  const auto& h = *header;
  // Checks follow how much was read. Under 4 bytes is damage, and a wrong magic is unloadable,
  // shown as its 4 bytes in text. Under 8 bytes is damage, and a wrong version is unloadable.
  // Under 88 bytes is damage.
  if (h.size() < 4) return ModelProblem{cut_short_header()};
  if (std::memcmp(h.data(), "MD20", 4) != 0) {
    return ModelUnloadable{lossy_utf8(std::string_view(reinterpret_cast<const char*>(h.data()), 4))};
  }
  if (h.size() < 8) return ModelProblem{cut_short_header()};
  const std::uint32_t version = le32(h.data() + 4);
  if (version != MODEL_VERSION) return ModelUnloadable{fmt::format("version {}", version)};
  if (h.size() < HEADER_READ) return ModelProblem{cut_short_header()};

  const std::uint32_t sequence_count = le32(h.data() + 28);
  const std::uint32_t sequence_offset = le32(h.data() + 32);
  const std::uint32_t skin_count = le32(h.data() + 68);
  const std::uint32_t texture_count = le32(h.data() + 80);
  const std::uint32_t texture_offset = le32(h.data() + 84);

  // Every skin up to the count is needed, whether or not the index lists it; read_texture_usage
  // looks only at listed ones.
  if (skin_count > MAX_SKINS) return ModelProblem{fmt::format("claims {} skins", skin_count)};
  std::set<Print> needs;
  for (std::uint32_t k = 0; k < skin_count; ++k) needs.insert(hash_mpq_name(skin_name(name, k)));

  // Bounds are checked against `size`, the block's file size, before reading; a read that still
  // comes back short is caught per record below.
  if (auto fits = check_m2_array(size, sequence_count, sequence_offset, SEQUENCE_SIZE, MAX_SEQUENCES, "sequences");
      !fits) {
    return ModelProblem{std::move(fits.error())};
  }
  auto sequences = read_file_range(archive, name, sequence_offset, std::uint64_t{sequence_count} * SEQUENCE_SIZE);
  if (!sequences) return ModelProblem{std::move(sequences.error())};
  const std::uint64_t sequences_read = sequences->size() / SEQUENCE_SIZE;
  for (std::uint32_t i = 0; i < sequence_count; ++i) {
    if (i >= sequences_read) return ModelProblem{"its sequences are cut short"};
    const Sequence own = sequence_at(sequences->data() + i * SEQUENCE_SIZE);
    // With either bit of 0x30 set, the sequence needs no file of its own.
    if (own.flags & 0x30) continue;  // kept inside the model
    Sequence current = own;
    // While 0x40 is set, the record at next_alias is followed instead, for at most 64 steps,
    // stopping at an index past the records read. Example: sequence 2 with 0x40 and next_alias 5,
    // where 5 lacks 0x40, needs the file named by sequence 5's id and variation.
    for (std::uint32_t step = 0; step < MAX_ALIAS_STEPS && (current.flags & 0x40); ++step) {
      if (current.next_alias >= sequences_read) break;
      current = sequence_at(sequences->data() + current.next_alias * SEQUENCE_SIZE);
    }
    needs.insert(hash_mpq_name(animation_name(name, current.id, current.variation)));
  }

  if (auto fits = check_m2_array(size, texture_count, texture_offset, TEXTURE_SIZE, MAX_TEXTURES, "textures"); !fits) {
    return ModelProblem{std::move(fits.error())};
  }
  auto textures = read_file_range(archive, name, texture_offset, std::uint64_t{texture_count} * TEXTURE_SIZE);
  if (!textures) return ModelProblem{std::move(textures.error())};

  // Texture records are checked and read first, so damage there returns a ModelProblem with
  // nothing added to problems. A usage message is added to problems, and the model goes on with
  // used null, so every texture counts.
  const TextureUsage usage = read_texture_usage(archive, index, name, skin_count);
  const std::set<std::uint16_t>* used = std::get_if<std::set<std::uint16_t>>(&usage);
  if (const auto* message = std::get_if<std::string>(&usage)) add_problem(problems, name, *message);

  const std::uint64_t textures_read = textures->size() / TEXTURE_SIZE;
  for (std::uint32_t t = 0; t < texture_count; ++t) {
    // The usage set holds 16-bit indices, so an index above 0xFFFF is never in it and is skipped
    // once a set exists.
    if (used && (t > 0xFFFF || !used->contains(static_cast<std::uint16_t>(t)))) continue;
    if (t >= textures_read) return ModelProblem{"its textures are cut short"};
    const std::uint8_t* record = textures->data() + t * TEXTURE_SIZE;
    const std::uint32_t type = le32(record);
    const std::uint32_t name_length = le32(record + 8);
    const std::uint32_t name_offset = le32(record + 12);
    // Records of other types, and names under 2 bytes, add no need; the name must end within the
    // model before it is read.
    if (type != 0 || name_length < 2) continue;
    if (std::uint64_t{name_offset} + name_length > size) return ModelProblem{no_fit(1, "texture names")};
    auto raw = read_file_range(archive, name, name_offset, name_length);
    if (!raw) return ModelProblem{std::move(raw.error())};
    if (raw->empty()) continue;
    // The name ends at its first zero byte, or at the read's end without one; a name that starts
    // with zero adds nothing.
    const void* zero = std::memchr(raw->data(), 0, raw->size());
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - raw->data())
                                    : raw->size();
    if (length == 0) continue;
    needs.insert(hash_mpq_name(lossy_utf8(std::string_view(reinterpret_cast<const char*>(raw->data()), length))));
  }
  return ModelNeeds{std::vector<Print>(needs.begin(), needs.end())};
}

}  // namespace tarnwick::core::mpq
