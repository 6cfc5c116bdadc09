/*
 * Tests advance_frame_clock, which adds the time since last_time to the remainder in
 * time_accumulator, caps the sum, and runs whole steps of one frame length, 1/rate, from it. What
 * is left over carries into the next call, and last_time always takes the new time.
 */
#include "main/frame_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

// The frame step is 1/30 s and each update adds 1/60 s, so a step runs on every second update:
// 1/60 leaves 0 steps, 2/60 makes 1 step, and so on, giving 3 steps over six updates.
TEST(FrameClock, SixtyUpdatesASecondAtThirtyFramesStepEverySecondUpdate) {
  FrameClock clock{1000.0, 0.0};
  uint32_t total = 0;
  std::vector<uint32_t> steps;
  for (int pass = 1; pass <= 6; ++pass) {
    // Quarter-step margins keep the binary rounding of 1/60 from deciding the count.
    const FrameClockAdvance advance = advance_frame_clock(clock, 1000.0 + pass / 60.0 + 1e-9, 30);
    clock = advance.clock;
    steps.push_back(advance.steps);
    total += advance.steps;
  }
  EXPECT_EQ(steps, (std::vector<uint32_t>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(total, 3u);
}

TEST(FrameClock, AStallIsCappedAndTheRemainderCarriesOver) {
  const FrameClockAdvance advance = advance_frame_clock({1000.0, 0.0}, 1001.0, 30);
  EXPECT_EQ(advance.steps, 7u);
  EXPECT_NEAR(advance.clock.time_accumulator, 0.25 - 7.0 / 30.0, 1e-12);
  EXPECT_EQ(advance.clock.last_time, 1001.0);
}

TEST(FrameClock, TheEarlierRemainderCountsTowardsTheNextStep) {
  // Binary-exact times: step 0.25, remainder 0.125 plus 0.125 elapsed.
  const FrameClockAdvance advance = advance_frame_clock({10.0, 0.125}, 10.125, 4);
  EXPECT_EQ(advance.steps, 1u);
  EXPECT_NEAR(advance.clock.time_accumulator, 0.0, 1e-12);
}

// The remainder of 0.2 plus 0.2 elapsed is 0.4, capped to 0.25: 2 steps of 0.1 and 0.05 left.
// Capping only the elapsed time would give 4 steps.
TEST(FrameClock, TheCapAppliesToTheSumWithTheRemainder) {
  const FrameClockAdvance advance = advance_frame_clock({10.0, 0.2}, 10.2, 10);  // step 0.1
  EXPECT_EQ(advance.steps, 2u);
  EXPECT_NEAR(advance.clock.time_accumulator, 0.05, 1e-12);
}

// A negative elapsed time is not clamped: the accumulator drops to −1, then −0.5, and only reaches
// 0.15 (4 steps of 1/30) once the clock is past its old time.
TEST(FrameClock, AClockGoingBackwardsRunsNoStepsUntilItCatchesUp) {
  FrameClockAdvance advance = advance_frame_clock({100.0, 0.0}, 99.0, 30);
  EXPECT_EQ(advance.steps, 0u);
  EXPECT_DOUBLE_EQ(advance.clock.time_accumulator, -1.0);
  advance = advance_frame_clock(advance.clock, 99.5, 30);
  EXPECT_EQ(advance.steps, 0u);
  advance = advance_frame_clock(advance.clock, 100.15, 30);  // 0.15 s past the old time
  EXPECT_EQ(advance.steps, 4u);
  EXPECT_NEAR(advance.clock.time_accumulator, 0.15 - 4.0 / 30.0, 1e-9);
}

// A zero, negative, NaN or infinite rate runs no step, yet the accumulator still ends at the cap.
TEST(FrameClock, RatesThatCannotStepRunNothing) {
  for (const float rate : {0.0f, -30.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
    const FrameClockAdvance advance = advance_frame_clock({0.0, 0.0}, 5.0, rate);
    EXPECT_EQ(advance.steps, 0u) << rate;
    EXPECT_EQ(advance.clock.time_accumulator, MAX_FRAME_TIME) << rate;
  }
}

}  // namespace
}  // namespace velmora
