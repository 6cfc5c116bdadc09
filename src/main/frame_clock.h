#pragma once
// Fixed-step frame pacing: wall-clock time accumulates and is spent in whole steps of
// 1 / frame rate; a stall adds at most MAX_FRAME_TIME, so slow frames never snowball.
#include <cstdint>

namespace velmora {

// Seconds; cap of the time accumulator.
inline constexpr double MAX_FRAME_TIME = 0.25;

struct FrameClock {
  double last_time = 0;         // seconds since 1970 at the previous update
  double time_accumulator = 0;  // seconds not yet spent in steps
};

struct FrameClockAdvance {
  FrameClock clock;    // after spending the steps
  uint32_t steps = 0;  // whole game steps to run now
};

// Adds now - last_time (capped), then takes as many whole steps of 1 / frame_rate as fit; the
// remainder carries over. A clock that went backwards leaves the accumulator below zero until it
// catches up. A rate that is not positive and finite runs no steps and keeps the capped time.
FrameClockAdvance advance_frame_clock(FrameClock clock, double now, float frame_rate);

}  // namespace velmora
