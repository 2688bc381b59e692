/*
 * Gives each widget id a serial number, and carries out the built-in focus and scroll operations
 * as an operator over the widget tree.
 */
#include "toolkit/operation.h"

#include <atomic>

namespace toolkit::widget {

Id Id::unique() {
  static std::atomic<std::uint64_t> next{0};
  Id id;
  // Relaxed ordering is enough here, because only the uniqueness of the counter's values matters,
  // not their ordering with other memory.
  id.serial = next.fetch_add(1, std::memory_order_relaxed) + 1;
  return id;
}

void OperationRunner::focusable(const Id* id, const Rectangle&, Focusable& state) {
  if (const auto* f = std::get_if<Focus>(&op_)) {
    // Focusing one widget takes the focus from every other.
    if (id && *id == f->id) {
      state.focus();
    } else {
      state.unfocus();
    }
  } else if (std::holds_alternative<Unfocus>(op_)) {
    state.unfocus();
  }
}

void OperationRunner::scrollable(const Id* id, const Rectangle&, const Rectangle&, Scrollable& state) {
  // Scroll areas without an id can't be targeted.
  if (!id) return;
  if (const auto* s = std::get_if<ScrollTo>(&op_)) {
    if (*id == s->id) state.scroll_to(s->offset);
  } else if (const auto* s = std::get_if<SnapTo>(&op_)) {
    if (*id == s->id) state.snap_to(s->offset);
  }
}

}  // namespace toolkit::widget
