#pragma once
// The clock the frame pacing and the game's millisecond clock run on. It is monotonic: setting
// the system clock (or a time-zone or daylight-saving change) never moves it. The wall clock
// (system_time) only seeds the game's random generator.
namespace velmora {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  // Seconds since some fixed point in the past; never less than at the previous call.
  virtual double seconds() = 0;
};

// CLOCK_MONOTONIC.
MonotonicClock& system_monotonic_clock();

}  // namespace velmora
