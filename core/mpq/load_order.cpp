#include "core/mpq/load_order.h"

#include <fmt/format.h>

namespace tarnwick::core::mpq {

AddonHeld archives_hold_addon(const LoadOrder* order, bool complete, std::string_view name) {
  if (order == nullptr) return AddonHeld::Undecided;
  const Print print = hash_mpq_name(fmt::format("Interface\\AddOns\\{}\\{}.toc", name, name));
  const auto found = order->index.find(print);
  if (found != order->index.end() && !found->second.deleted && found->second.place < order->archives.size()) {
    return AddonHeld::Present;
  }
  return complete ? AddonHeld::Absent : AddonHeld::Undecided;
}

}  // namespace tarnwick::core::mpq
