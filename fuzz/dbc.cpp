// Fuzz target: a DBC table given as bytes is parsed with the field count its
// header gives and with 28, and every text of every row is read; then the
// same bytes are read as CreatureModelData out of an archive.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/mpq/dbc.h"
#include "core/mpq/entry_index.h"
#include "fuzz_archive.h"

using namespace tarnwick::core::mpq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::uint32_t header_fields = size >= 12 ? (data[8] | (data[9] << 8) | (data[10] << 16) | (std::uint32_t(data[11]) << 24)) : 0;
  for (std::uint32_t fields : {header_fields, 28u}) {
    auto parsed = parse_dbc(bytes, fields);
    if (!parsed || !parsed->has_value()) continue;
    const DbcTable& table = **parsed;
    std::uint32_t damaged = 0;
    const std::uint64_t rows = std::min<std::uint64_t>(table.record_count, 4096);
    const std::uint64_t columns = std::min<std::uint64_t>(table.record_size / 4, 64);
    for (std::uint64_t row = 0; row < rows; ++row) {
      for (std::uint64_t field = 0; field < columns + 1; ++field) (void)read_dbc_text(table, row, field, damaged);
    }
    (void)read_dbc_text(table, UINT64_MAX, UINT64_MAX, damaged);
  }
  auto archive = open_mpq_bytes(
      "fuzz.mpq", tarnwick::fuzz::archive_of({{std::string(CREATURE_MODEL_DATA.name),
                                               std::vector<std::uint8_t>(data, data + size)}}));
  if (!archive) return 0;
  const EntryIndex index = build_entry_index(*archive);
  Problems problems;
  (void)read_text_table(index, *archive, CREATURE_MODEL_DATA, problems);
  return 0;
}
