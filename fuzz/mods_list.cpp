// Fuzz target: bytes are read as the mods list. What reads must hold only
// what the safety filter lets through, and filtering it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/mods/filter.h"
#include "core/mods/list.h"

using namespace tarnwick::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto mods = mods::read_mods_list(text);
  if (!mods) {
    const auto kind = mods.error().kind;
    if (kind != ErrorKind::Mods && kind != ErrorKind::ModsVersion) std::abort();
    if (kind == ErrorKind::Mods && mods.error().text.find(" at line ") == std::string::npos) std::abort();
    return 0;
  }
  if (mods->version != mods::MODS_FORMAT) std::abort();
  for (auto& mod : mods->mods) {
    const mods::Mod before = mod;
    if (!mods::keep_mod(mod) || !(mod == before) || mod.releases.empty()) std::abort();
    for (const auto& release : mod.releases) {
      for (const auto& file : release.files) {
        if (!mods::is_safe_path(file.path)) std::abort();
      }
      for (const auto& [key, value] : release.from) {
        if (!mods::is_safe_path(key) || !mods::is_safe_path(value)) std::abort();
      }
    }
  }
  return 0;
}
