/*
 * Checks that the shared monotonic clock is one object on every call, never reads lower than its
 * last reading over 1000 calls, and moves at least 0.02 s across a 20 ms sleep.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velmora {
namespace {

TEST(MonotonicClock, NeverGoesBackAndFollowsElapsedTime) {
  MonotonicClock& clock = system_monotonic_clock();
  EXPECT_EQ(&clock, &system_monotonic_clock());
  double previous = clock.seconds();
  for (int i = 0; i < 1000; ++i) {
    const double now = clock.seconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
  const double before = clock.seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(clock.seconds() - before, 0.02);
}

}  // namespace
}  // namespace velmora
