// The mods-list reader the catalog fetch uses.
#include "src/catalog/mods_list.h"

namespace tarnwick {

core::Result<core::mods::Mods> read_mods_list(std::string_view bytes) { return core::mods::read_mods_list(bytes); }

}  // namespace tarnwick
