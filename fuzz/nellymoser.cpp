// The Nellymoser decoder on inputs of a few blocks: 256 samples a block.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_nellymoser, data, size);
}
