#pragma once
// How often the window loop may draw: a pass never starts sooner than one display refresh after
// the previous one started. Where the buffer swap waits for the refresh this costs nothing; where
// the driver ignores the swap interval it keeps the loop from drawing as fast as the machine can.
#include <cstdint>

#include "platform/clock.h"

namespace velmora {

// The rate assumed when the display reports none, or one outside the sane range below.
inline constexpr int32_t DEFAULT_REFRESH_RATE = 60;
// A broken display or driver can report any number; rates outside these count as unknown, so a
// report of 1 Hz does not pace the game at two passes a second. The least is 23 because a
// 23.976 Hz mode is reported as 23 where the rate is truncated (older SDL 2 releases, Windows).
inline constexpr int32_t MIN_REFRESH_RATE = 23;
inline constexpr int32_t MAX_REFRESH_RATE = 1000;
// Displays report whole hertz, often rounded down (59 for 59.94 Hz). Pacing at a hertz more
// keeps the sleep short of every refresh that a waiting swap would meet: a pace slower than the
// display would make such a swap miss a refresh every few seconds.
inline constexpr int32_t REFRESH_RATE_MARGIN = 1;

// Sleeps until a moment on the monotonic clock (seconds as MonotonicClock gives them).
class PassSleeper {
 public:
  virtual ~PassSleeper() = default;
  virtual void sleep_until(double seconds) = 0;
};

// clock_nanosleep on CLOCK_MONOTONIC to an absolute time.
PassSleeper& system_pass_sleeper();

struct FramePacer {
  double period = 1.0 / DEFAULT_REFRESH_RATE;  // seconds between the starts of two passes
  double deadline = 0;  // the earliest start of the next pass, on the monotonic clock
};

// Seconds between passes on a display reported at refresh_rate Hz (DEFAULT_REFRESH_RATE when it
// is outside MIN_REFRESH_RATE..MAX_REFRESH_RATE, 0 being unknown), with the margin above.
double refresh_period(int32_t refresh_rate);

// The pacer of a loop whose first pass starts at now.
FramePacer start_frame_pacer(int32_t refresh_rate, double now);

// The display's rate changed: the next pass may start one new period after the last one started.
void set_refresh_rate(FramePacer& pacer, int32_t refresh_rate);

// Called after the swap. Before the deadline, sleeps until it; past it (the swap waited for the
// refresh, or the pass overran) there is no sleep, and deadlines already missed are skipped, so
// that a late pass is not followed by a burst of quick ones. Deadlines advance by whole periods,
// so the pace does not drift.
void pace_pass(FramePacer& pacer, MonotonicClock& clock, PassSleeper& sleeper);

}  // namespace velmora
