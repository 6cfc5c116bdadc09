/*
 * Reports the same time, 50 seconds, on every call to seconds().
 */
#include "support/still_clock.h"

namespace velmora::test {

double StillClock::seconds() {
  return 50;
}

}  // namespace velmora::test
