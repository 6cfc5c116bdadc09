// Shapes and morph shapes through mesh building: command ranges within the vertices.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_shape, data, size);
}
