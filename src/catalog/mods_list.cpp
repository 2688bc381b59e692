// The mods-list reader the catalog fetch uses.
#include "src/catalog/mods_list.h"

#include "core/json_read.h"

namespace tarnwick {

namespace {

using core::JsonField;
using core::JsonReader;
using core::JsonRecord;
using core::JsonStatus;

constexpr JsonField MODS_FIELDS[] = {{"version", true}, {"mods", true}};
constexpr JsonField MOD_FIELDS[] = {{"name", true}, {"platforms", false}};
constexpr JsonRecord MODS{"struct Mods", "struct Mods with 2 elements", MODS_FIELDS};
constexpr JsonRecord MOD{"struct Mod", "struct Mod with 2 elements", MOD_FIELDS};

JsonStatus read_mod(JsonReader& in, ModRecord& mod) {
  return in.read_record(MOD, [&](std::size_t field) -> JsonStatus {
    if (field == 0) return in.read_string(mod.name);
    return in.read_array("a sequence", [&] { return in.read_string(mod.platforms.emplace_back()); });
  });
}

}  // namespace

core::Result<Mods> read_mods_list(std::string_view bytes) {
  JsonReader in(bytes);
  Mods mods;
  mods.version = 0;
  auto read = in.read_record(MODS, [&](std::size_t field) -> JsonStatus {
    if (field == 0) return in.read_u32(mods.version);
    return in.read_array("a sequence", [&] { return read_mod(in, mods.mods.emplace_back()); });
  });
  if (read) read = in.finish();
  if (!read) return std::unexpected(core::Error::mods(read.error().text()));
  if (mods.version != 2) return std::unexpected(core::Error::mods_version(mods.version));
  return mods;
}

}  // namespace tarnwick
