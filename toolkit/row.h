#pragma once
// Children side by side, left to right.
#include "toolkit/flex.h"

namespace toolkit {

template <class M = void>
using Row = Flex<M, Axis::Horizontal>;

namespace widget {

template <class... E>
Row<common_message_t<E...>> row(E... children) {
  return Row<common_message_t<E...>>(wrap, std::move(children)...);
}

}  // namespace widget

}  // namespace toolkit
