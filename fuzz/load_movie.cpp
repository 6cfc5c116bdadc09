// The whole loading path of a SWF file (container, header, tag walk into the Movie), then a
// few ticks of the loaded movie.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_load_movie, data, size);
}
