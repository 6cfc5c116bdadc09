// DefineBitsJPEG3 (with its alpha plane) and DefineBitsLossless2: pixel arrays of exactly
// width x height x 4 bytes within the decode limit.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_bitmap, data, size);
}
