#pragma once
// Runs a loaded movie the way the program would without scripts, briefly: a few ticks forward,
// a jump back to frame 1, a hit test and the bounds of the root. The fuzzer and the replay of
// its findings drive hostile movies through it.
#include <memory>

#include "swf/movie.h"

namespace velmora::test {

void play_briefly(std::shared_ptr<const Movie> movie);

}  // namespace velmora::test
