#pragma once
// Float-to-integer conversions that never invoke undefined behaviour: truncation toward zero,
// NaN gives 0, out-of-range values clamp to the target's limits.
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

}  // namespace velmora
