// The edit-text HTML subset and the line layout of a field.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_edit_text, data, size);
}
