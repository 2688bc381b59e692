// Fuzz target: an MPQ archive given as bytes is opened, its file list read
// and split, and every listed file read whole and in two ranges.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/mpq/archive.h"
#include "core/mpq/entry_index.h"
#include "core/mpq/file.h"

using namespace tarnwick::core::mpq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto archive = open_mpq_bytes("fuzz.mpq", std::vector<std::uint8_t>(data, data + size));
  if (!archive) return 0;
  const EntryIndex index = build_entry_index(*archive);
  (void)index;
  auto listfile = read_mpq_file(*archive, "(listfile)");
  std::vector<std::string> names{"(attributes)", "a.txt", "DBFilesClient\\CreatureModelData.dbc"};
  if (listfile && listfile->has_value()) {
    auto listed = split_listfile(**listfile);
    if (listed.size() > 64) listed.resize(64);
    names.insert(names.end(), listed.begin(), listed.end());
  }
  for (const auto& name : names) {
    (void)read_mpq_file(*archive, name);
    (void)read_mpq_file(*archive, name, 1, 4099);
    (void)read_mpq_file(*archive, name, 5000, 9000);
  }
  return 0;
}
