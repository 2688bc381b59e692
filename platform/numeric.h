#pragma once
// The one way a floating-point value becomes an integer: NaN gives 0 and
// values out of range clamp to the integer type's bounds.
#include <cmath>
#include <concepts>
#include <limits>

namespace platform {

template <std::integral T>
constexpr T saturating_cast(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // The upper bound as a double may round up past the maximum: compare with >=.
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace platform
