// Fuzz target: a model given as bytes is read out of an archive that also
// holds a small valid skin, so that the texture usage is followed as well.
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

std::vector<std::uint8_t> valid_skin() {
  std::vector<std::uint8_t> skin(48 + 2 * 24, 0);
  std::memcpy(skin.data(), "SKIN", 4);
  skin[36] = 2;   // two batches
  skin[40] = 48;  // at 48
  skin[48 + 14] = 2;
  skin[48 + 24 + 14] = 3;
  skin[48 + 24 + 16] = 1;
  return skin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string model = "Creature\\Fuzz\\Fuzz.m2";
  auto archive = open_mpq_bytes("fuzz.mpq", tarnwick::fuzz::archive_of({{model, std::vector<std::uint8_t>(data, data + size)},
                                                                        {"Creature\\Fuzz\\Fuzz00.skin", valid_skin()}}));
  if (!archive) return 0;
  const EntryIndex index = build_entry_index(*archive);
  Problems problems;
  (void)read_model(*archive, index, model, static_cast<std::uint32_t>(size), problems);
  // A size larger than the stored file: every array check passes further.
  (void)read_model(*archive, index, model, 0xFFFFFFFF, problems);
  return 0;
}
