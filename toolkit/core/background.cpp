/*
 * Keeps a gradient's stops sorted by offset, filled from the front with no gaps, which lets
 * stop_count stop at the first empty slot.
 */
#include "toolkit/core/background.h"

#include <cmath>

namespace toolkit {

Gradient& Gradient::add_stop(float offset, Color color) {
  if (!(offset >= 0.0f && offset <= 1.0f)) return *this;
  for (std::size_t i = 0; i < max_stops; ++i) {
    if (!stops[i]) {
      stops[i] = ColorStop{offset, color};
      return *this;
    }
    // The strict < puts a stop after any existing stop with an equal offset.
    if (offset < stops[i]->offset) {
      if (stops[max_stops - 1]) return *this;  // full
      for (std::size_t j = max_stops - 1; j > i; --j) stops[j] = stops[j - 1];
      stops[i] = ColorStop{offset, color};
      return *this;
    }
  }
  return *this;
}

std::size_t Gradient::stop_count() const {
  std::size_t n = 0;
  while (n < max_stops && stops[n]) ++n;
  return n;
}

}  // namespace toolkit
