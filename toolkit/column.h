#pragma once
// Children one below the other.
#include "toolkit/flex.h"

namespace toolkit {

template <class M = void>
using Column = Flex<M, Axis::Vertical>;

namespace widget {

template <class... E>
Column<common_message_t<E...>> column(E... children) {
  return Column<common_message_t<E...>>(wrap, std::move(children)...);
}

}  // namespace widget

}  // namespace toolkit
