#include "main/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace velmora {

FrameClockAdvance advance_frame_clock(FrameClock clock, double now, float frame_rate) {
  FrameClockAdvance result;
  result.clock.time_accumulator =
      std::min((clock.time_accumulator + now) - clock.last_time, MAX_FRAME_TIME);
  result.clock.last_time = now;
  // A zero rate would never step and a negative one would step forever.
  if (!(frame_rate > 0) || !std::isfinite(frame_rate)) return result;
  const double step = 1.0 / static_cast<double>(frame_rate);
  while (result.clock.time_accumulator >= step) {
    result.clock.time_accumulator -= step;
    ++result.steps;
  }
  return result;
}

}  // namespace velmora
