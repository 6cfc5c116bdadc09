#pragma once
// A clock that stands still: a Stage's updates on it run no game step, so the game's own scripts
// leave what a test set up alone.
#include "platform/clock.h"

namespace velmora::test {

struct StillClock final : MonotonicClock {
  double seconds() override;
};

}  // namespace velmora::test
