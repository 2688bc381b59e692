#pragma once
// The identifier of a widget, by which operations find it and by which its
// state is matched from one view to the next.
#include <cstdint>
#include <string>

namespace toolkit::widget {

struct Id {
  std::string name;
  std::uint64_t serial = 0;  // set for unique ids, which have no name

  Id() = default;
  explicit Id(std::string n) : name(std::move(n)) {}
  static Id unique();

  friend bool operator==(const Id&, const Id&) = default;
};

}  // namespace toolkit::widget
