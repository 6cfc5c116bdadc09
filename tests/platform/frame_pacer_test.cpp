// The loop's pacing with a scripted clock: the sleeps it asks for after each pass.
#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora {
namespace {

constexpr double START = 100;
// A display reported at 60 Hz is paced at 61 Hz: reported rates are whole hertz, often rounded
// down, and a pace slower than the display would make a waiting swap miss refreshes.
constexpr double P60 = 1.0 / 61;

// A clock that only moves when told to, or when the pacer sleeps.
struct ScriptedTime final : MonotonicClock, PassSleeper {
  double now = START;
  std::vector<double> sleeps;  // the moments slept until

  double seconds() override { return now; }
  void sleep_until(double seconds) override {
    sleeps.push_back(seconds);
    now = std::max(now, seconds);
  }
  // A pass that takes `seconds`, its swap included, then the pacing.
  void pass(FramePacer& pacer, double seconds) {
    now += seconds;
    pace_pass(pacer, *this, *this);
  }
};

TEST(FramePacer, PeriodComesFromTheRefreshRateWithSixtyHertzWhenUnknown) {
  struct Case {
    int32_t rate;
    double period;
  };
  const Case cases[] = {
      {60, 1.0 / 61},
      {144, 1.0 / 145},
      {30, 1.0 / 31},
      {59, 1.0 / 60},
      {75, 1.0 / 76},
      {0, 1.0 / 61},
      {-1, 1.0 / 61},
      {24, 1.0 / 25},
      // The ends of the sane range are taken as reported: 23 is a 23.976 Hz display whose rate
      // was truncated.
      {23, 1.0 / 24},
      {1000, 1.0 / 1001},
      // Beyond them a broken display's report counts as unknown.
      {22, 1.0 / 61},
      {1001, 1.0 / 61},
      {1, 1.0 / 61},
      {INT32_MAX, 1.0 / 61},
      {INT32_MIN, 1.0 / 61},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(refresh_period(c.rate), c.period) << c.rate;
    EXPECT_DOUBLE_EQ(start_frame_pacer(c.rate, START).deadline, START + c.period) << c.rate;
  }
}

TEST(FramePacer, ASwapThatReturnsAtOnceSleepsUntilEachDeadline) {
  ScriptedTime t;
  FramePacer pacer = start_frame_pacer(60, t.now);
  for (int i = 0; i < 5; ++i) t.pass(pacer, 0.002);
  ASSERT_EQ(t.sleeps.size(), 5u);
  // Whole periods from the first start, however long each pass took: no drift.
  for (size_t i = 0; i < t.sleeps.size(); ++i) {
    EXPECT_NEAR(t.sleeps[i], START + static_cast<double>(i + 1) * P60, 1e-9) << i;
  }
}

TEST(FramePacer, ASwapThatWaitedAWholePeriodGivesNoSleep) {
  ScriptedTime t;
  FramePacer pacer = start_frame_pacer(60, t.now);
  for (int i = 0; i < 4; ++i) t.pass(pacer, 1.0 / 60);
  EXPECT_TRUE(t.sleeps.empty());
  // A slightly slower display than reported: the swap still sets the pace alone.
  for (int i = 0; i < 4; ++i) t.pass(pacer, 1.0 / 59.94);
  EXPECT_TRUE(t.sleeps.empty());
}

// 59.94 Hz reported as 59: a pace of 59 Hz would sleep past a refresh the swap waits for, and
// every pass that did would take two refreshes.
TEST(FramePacer, ARateRoundedDownNeverDelaysASwapThatWaits) {
  ScriptedTime t;
  FramePacer pacer = start_frame_pacer(59, t.now);
  for (int i = 0; i < 120; ++i) t.pass(pacer, 1.0 / 59.94);
  EXPECT_TRUE(t.sleeps.empty());
}

TEST(FramePacer, AnOverrunSkipsTheMissedDeadlinesInsteadOfABurst) {
  ScriptedTime t;
  FramePacer pacer = start_frame_pacer(60, t.now);
  t.pass(pacer, 3.5 * P60);  // three and a half periods late
  EXPECT_TRUE(t.sleeps.empty());
  // The next pass started at once; it and every one after it wait for the grid point after
  // the overrun, one period apart, instead of running three catch-up passes back to back.
  for (int i = 0; i < 3; ++i) t.pass(pacer, 0.001);
  ASSERT_EQ(t.sleeps.size(), 3u);
  EXPECT_NEAR(t.sleeps[0], START + 4 * P60, 1e-9);
  EXPECT_NEAR(t.sleeps[1], START + 5 * P60, 1e-9);
  EXPECT_NEAR(t.sleeps[2], START + 6 * P60, 1e-9);
}

TEST(FramePacer, APeriodFollowsAChangedRefreshRate) {
  ScriptedTime t;
  FramePacer pacer = start_frame_pacer(60, t.now);
  t.pass(pacer, 0.001);  // sleeps until START + P60, where the second pass starts
  const double second_start = START + P60;
  set_refresh_rate(pacer, 30);
  t.pass(pacer, 0.001);
  t.pass(pacer, 0.001);
  ASSERT_EQ(t.sleeps.size(), 3u);
  EXPECT_NEAR(t.sleeps[1], second_start + 1.0 / 31, 1e-9);
  EXPECT_NEAR(t.sleeps[2], second_start + 2.0 / 31, 1e-9);
  // Unknown again: back to 60 Hz.
  const double fourth_start = t.sleeps[2];
  set_refresh_rate(pacer, 0);
  t.pass(pacer, 0.001);
  EXPECT_NEAR(t.sleeps.back(), fourth_start + P60, 1e-9);
}

TEST(FramePacer, TheSystemSleeperReturnsAtTheDeadlineAndNotBefore) {
  MonotonicClock& clock = system_monotonic_clock();
  const double until = clock.seconds() + 0.02;
  system_pass_sleeper().sleep_until(until);
  EXPECT_GE(clock.seconds(), until);
}

}  // namespace
}  // namespace velmora
