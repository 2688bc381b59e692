#pragma once
// Font size and line height of a text, in pixels.
#include <bit>
#include <cstdint>

#include "quillery/attrs.h"

namespace quillery {

struct Metrics {
  float font_size = 0.0F;
  float line_height = 0.0F;

  friend constexpr bool operator==(const Metrics&, const Metrics&) = default;

  // Both values multiplied by `scale`.
  constexpr Metrics scale(float scale) const { return {font_size * scale, line_height * scale}; }
};

// The pair kept in attributes as raw bits, reinterpreted without rounding.
inline Metrics metrics_from_cache(CacheMetrics m) {
  return {std::bit_cast<float>(m.font_size_bits), std::bit_cast<float>(m.line_height_bits)};
}
inline CacheMetrics cache_from_metrics(Metrics m) { return CacheMetrics::from(m.font_size, m.line_height); }

}  // namespace quillery
