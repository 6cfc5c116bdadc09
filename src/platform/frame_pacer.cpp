#include "platform/frame_pacer.h"

#include <time.h>

#include <cerrno>
#include <cmath>

namespace velmora {
namespace {

class PosixPassSleeper final : public PassSleeper {
 public:
  void sleep_until(double seconds) override {
    timespec until{};
    const double whole = std::floor(seconds);
    until.tv_sec = static_cast<time_t>(whole);
    until.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    if (until.tv_nsec >= 1000000000L) until.tv_nsec = 999999999L;
    // A signal cuts the sleep short; the deadline stays where it was.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
};

}  // namespace

PassSleeper& system_pass_sleeper() {
  static PosixPassSleeper sleeper;
  return sleeper;
}

double refresh_period(int32_t refresh_rate) {
  const bool sane = refresh_rate >= MIN_REFRESH_RATE && refresh_rate <= MAX_REFRESH_RATE;
  // In double: the margin must not overflow whatever the display reported.
  const double rate = sane ? refresh_rate : DEFAULT_REFRESH_RATE;
  return 1.0 / (rate + REFRESH_RATE_MARGIN);
}

FramePacer start_frame_pacer(int32_t refresh_rate, double now) {
  const double period = refresh_period(refresh_rate);
  return FramePacer{period, now + period};
}

void set_refresh_rate(FramePacer& pacer, int32_t refresh_rate) {
  const double period = refresh_period(refresh_rate);
  pacer.deadline += period - pacer.period;
  pacer.period = period;
}

void pace_pass(FramePacer& pacer, MonotonicClock& clock, PassSleeper& sleeper) {
  const double now = clock.seconds();
  if (now < pacer.deadline) {
    sleeper.sleep_until(pacer.deadline);
    pacer.deadline += pacer.period;
    return;
  }
  // The next pass starts at once; the one after it at the first deadline still ahead.
  const double missed = std::floor((now - pacer.deadline) / pacer.period);
  pacer.deadline += (missed + 1) * pacer.period;
}

}  // namespace velmora
