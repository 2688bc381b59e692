// Fuzz target: a skin given as bytes beside a fixed model that uses it, so
// that the skin's batches drive the texture usage.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/mpq/entry_index.h"
#include "core/mpq/m2.h"
#include "fuzz_archive.h"

using namespace tarnwick::core::mpq;

namespace {

// Unlike the seed writer's set32, this never grows the vector, so each block is resized before its
// fields are written.
void set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A model with two skins, four textures, a lookup table, one particle
// emitter and one ribbon.
std::vector<std::uint8_t> fixed_model() {
  std::vector<std::uint8_t> m(304, 0);
  std::memcpy(m.data(), "MD20", 4);
  set32(m, 4, 264);
  set32(m, 68, 2);
  // The four 16-byte texture records start right after the 304-byte header; the names go after all
  // four, so name_at is taken before each append.
  const std::size_t textures = m.size();
  m.resize(textures + 4 * 16, 0);
  for (std::uint32_t t = 0; t < 4; ++t) {
    const std::size_t name_at = m.size();
    const std::string name = "T" + std::to_string(t) + ".blp";
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
    set32(m, textures + 16 * t + 8, static_cast<std::uint32_t>(name.size() + 1));
    set32(m, textures + 16 * t + 12, static_cast<std::uint32_t>(name_at));
  }
  set32(m, 80, 4);
  set32(m, 84, static_cast<std::uint32_t>(textures));
  const std::size_t lookups = m.size();
  // Four 16-bit lookup entries, 0 to 3, stored little-endian.
  for (std::uint8_t l : {0, 1, 2, 3}) m.insert(m.end(), {l, 0});
  set32(m, 128, 4);
  set32(m, 132, static_cast<std::uint32_t>(lookups));
  const std::size_t particle = m.size();
  m.resize(particle + 476, 0);
  m[particle + 22] = 3;
  set32(m, 296, 1);
  set32(m, 300, static_cast<std::uint32_t>(particle));
  const std::size_t ribbon = m.size();
  m.resize(ribbon + 176, 0);
  const std::size_t ribbon_textures = m.size();
  m.insert(m.end(), {2, 0});
  set32(m, ribbon + 20, 1);
  set32(m, ribbon + 24, static_cast<std::uint32_t>(ribbon_textures));
  set32(m, 288, 1);
  set32(m, 292, static_cast<std::uint32_t>(ribbon));
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and reused by every input.
  static const std::vector<std::uint8_t> model = fixed_model();
  const std::string name = "Creature\\Fuzz\\Fuzz.m2";
  // Both skins come from the input, the first whole and the second its first half, so one input is
  // tried at two lengths; two skins match the count the model sets at 68.
  auto archive = open_mpq_bytes("fuzz.mpq", tarnwick::fuzz::archive_of({{name, model},
                                                                        {"Creature\\Fuzz\\Fuzz00.skin",
                                                                         std::vector<std::uint8_t>(data, data + size)},
                                                                        {"Creature\\Fuzz\\Fuzz01.skin",
                                                                         std::vector<std::uint8_t>(data, data + size / 2)}}));
  // When the archive does not open, nothing is read.
  if (!archive) return 0;
  const EntryIndex index = build_entry_index(*archive);
  // Results and problems are dropped; the run checks only that reading does not crash.
  Problems problems;
  (void)read_model(*archive, index, name, static_cast<std::uint32_t>(model.size()), problems);
  (void)read_texture_usage(*archive, index, name, 2);
  return 0;
}
