// The settings file reader, with a read, write, read round trip that must give the same store.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return velmora::test::run_fuzz_target(velmora::test::fuzz_settings_json, data, size);
}
