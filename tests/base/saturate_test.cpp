/*
 * Checks that saturate_to_float clamps finite doubles beyond the float range to plus or minus the
 * float maximum. Infinities stay infinite, NaN stays NaN, signed zero keeps its sign, and values
 * that only underflow round to zero.
 */
#include "base/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

TEST(SaturateToFloat, FiniteDoublesPastTheFloatRangeClampToItsLimits) {
  constexpr float FMAX = std::numeric_limits<float>::max();
  constexpr double INF = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    float expected;
  };
  const Case cases[] = {
      {0.5, 0.5f},
      {-0.0, -0.0f},
      {1e300, FMAX},
      {-1e300, -FMAX},
      {std::numeric_limits<double>::max(), FMAX},
      {double{FMAX}, FMAX},
      {-double{FMAX}, -FMAX},
      {INF, std::numeric_limits<float>::infinity()},
      {-INF, -std::numeric_limits<float>::infinity()},
      {1e-300, 0.0f},  // underflow rounds, it is not out of range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturate_to_float(c.value), c.expected) << c.value;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared on its own to catch a
    // lost negative zero.
    EXPECT_EQ(std::signbit(saturate_to_float(c.value)), std::signbit(c.expected)) << c.value;
  }
  EXPECT_TRUE(std::isnan(saturate_to_float(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace velmora
