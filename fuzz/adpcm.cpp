// The SWF ADPCM decoder: sample counts within what the data can hold, samples within -1..1.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_adpcm, data, size);
}
