/*
 * Collects pointers into the resource's body to its Junk entries, in body order.
 */
#include "fluent/ast.h"

namespace fluent {

std::vector<const Junk*> Resource::junk() const {
  std::vector<const Junk*> out;
  for (const auto& e : body) {
    if (const auto* j = std::get_if<Junk>(&e)) out.push_back(j);
  }
  return out;
}

}  // namespace fluent
