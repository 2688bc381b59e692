#include "toolkit/core/font.h"

#include <mutex>
#include <string>
#include <unordered_set>

namespace toolkit {

std::string_view intern_font_name(std::string_view name) {
  // Never destroyed, so interned views stay valid until the process ends.
  static auto* names = new std::unordered_set<std::string>();
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  return *names->emplace(name).first;
}

}  // namespace toolkit
