#pragma once
// Conversions that never invoke undefined behaviour. To integers: truncation toward zero, NaN
// gives 0, out-of-range values clamp to the target's limits. To float: finite doubles beyond the
// float range clamp to its largest finite values.
#include <cmath>
#include <concepts>
#include <limits>

namespace velmora {

template <std::integral Int, std::floating_point Float>
inline Int saturate_cast(Float value) {
  if (std::isnan(value)) return 0;
  constexpr Int lo = std::numeric_limits<Int>::min();
  constexpr Int hi = std::numeric_limits<Int>::max();
  // Compare in long double so that the bounds themselves are represented exactly.
  const long double v = std::trunc(static_cast<long double>(value));
  if (v <= static_cast<long double>(lo)) return lo;
  if (v >= static_cast<long double>(hi)) return hi;
  return static_cast<Int>(v);
}

// A finite double past FLT_MAX in magnitude has no float to round to, and casting it is
// undefined; it becomes +-FLT_MAX. NaN and the infinities stay what they are.
inline float saturate_to_float(double value) {
  constexpr double hi = std::numeric_limits<float>::max();
  if (std::isfinite(value)) {
    if (value > hi) return std::numeric_limits<float>::max();
    if (value < -hi) return std::numeric_limits<float>::lowest();
  }
  return static_cast<float>(value);
}

}  // namespace velmora
