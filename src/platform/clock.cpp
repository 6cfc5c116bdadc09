/*
 * Gives the program one shared monotonic clock, which reads CLOCK_MONOTONIC and joins its seconds
 * and nanoseconds into one double.
 */
#include "platform/clock.h"

#include <time.h>

namespace velmora {
namespace {

class PosixMonotonicClock final : public MonotonicClock {
 public:
  double seconds() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, tv_sec 5 and tv_nsec 250000000 give 5.25 seconds.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }
};

}  // namespace

MonotonicClock& system_monotonic_clock() {
  static PosixMonotonicClock clock;
  return clock;
}

}  // namespace velmora
